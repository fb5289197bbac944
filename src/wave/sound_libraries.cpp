#include "wave/sound_libraries.h"

#include <dlfcn.h>

namespace tonarc {

namespace {

struct Library {
  void* handle = nullptr;
  std::string missing;  // the first call not found

  template <typename Fn>
  void resolve(const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (fn == nullptr && missing.empty()) missing = name;
  }
};

// Never unloaded (RTLD_NODELETE): a second dlopen only counts a load, and
// a pointer looked up once stays good whatever closes.
std::variant<Library, std::string> openLibrary(const char* name, const char* what) {
  Library library;
  library.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library.handle == nullptr) {
    const char* why = dlerror();
    return std::string("cannot load ") + what + ": " + (why ? why : name);
  }
  return library;
}

std::string missingCall(const char* what, const Library& library) {
  return std::string("cannot load ") + what + ": it has no " + library.missing;
}

}  // namespace

std::variant<SndfileCalls, std::string> loadSndfile(const char* name) {
  auto opened = openLibrary(name, "libsndfile");
  if (auto* refused = std::get_if<std::string>(&opened)) return *refused;
  Library& library = std::get<Library>(opened);
  SndfileCalls c{};
  library.resolve("sf_open_virtual", c.openVirtual);
  library.resolve("sf_open", c.open);
  library.resolve("sf_close", c.close);
  library.resolve("sf_command", c.command);
  library.resolve("sf_error", c.error);
  library.resolve("sf_strerror", c.strerror);
  library.resolve("sf_seek", c.seek);
  library.resolve("sf_readf_double", c.readfDouble);
  library.resolve("sf_readf_int", c.readfInt);
  if (!library.missing.empty()) return missingCall("libsndfile", library);
  return c;
}

std::variant<SoxrCalls, std::string> loadSoxr(const char* name) {
  auto opened = openLibrary(name, "libsoxr");
  if (auto* refused = std::get_if<std::string>(&opened)) return *refused;
  Library& library = std::get<Library>(opened);
  SoxrCalls c{};
  library.resolve("soxr_create", c.create);
  library.resolve("soxr_delete", c.destroy);
  library.resolve("soxr_process", c.process);
  library.resolve("soxr_io_spec", c.ioSpec);
  library.resolve("soxr_quality_spec", c.qualitySpec);
  if (!library.missing.empty()) return missingCall("libsoxr", library);
  return c;
}

}  // namespace tonarc
