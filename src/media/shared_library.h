#pragma once
// A library loaded when a command first needs it, so that start-up does not
// pay for what only some commands use (sound files, resampling, playback,
// pictures).

#include <dlfcn.h>

#include <string>
#include <variant>

namespace tonarc {

struct SharedLibrary {
  void* handle = nullptr;
  std::string missing;  // the first required call not found

  // Never unloaded (RTLD_NODELETE): a second open only counts a load, and a
  // pointer looked up once stays good whatever closes. `what` names the
  // library in the message of a failed load.
  static std::variant<SharedLibrary, std::string> open(const char* name, const char* what) {
    SharedLibrary library;
    library.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library.handle == nullptr) {
      const char* why = dlerror();
      return std::string("cannot load ") + what + ": " + (why ? why : name);
    }
    return library;
  }

  // A call the caller cannot do without: the first one missing is kept.
  template <typename Fn>
  void resolve(const char* name, Fn& fn) {
    resolveOptional(name, fn);
    if (fn == nullptr && missing.empty()) missing = name;
  }
  // A call the caller can do without: null when missing.
  template <typename Fn>
  void resolveOptional(const char* name, Fn& fn) const {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
  }
};

}  // namespace tonarc
