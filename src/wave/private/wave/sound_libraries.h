#pragma once
// libsndfile and libsoxr, loaded on first use (dlopen) rather than linked:
// with their codecs (FLAC, Vorbis, Opus, mpg123, LAME) and OpenMP they are
// most of what a start of the program would map and relocate, and only the
// commands that decode or resample a sound need them. Their headers give
// the types and constants; the calls are looked up by name, since both C
// interfaces are stable.

#include <sndfile.h>
#include <soxr.h>

#include <string>
#include <variant>

namespace tonarc {

constexpr const char* kSndfileLibrary = "libsndfile.so.1";
constexpr const char* kSoxrLibrary = "libsoxr.so.0";

struct SndfileCalls {
  decltype(&sf_open) open;
  decltype(&sf_open_virtual) openVirtual;
  decltype(&sf_close) close;
  decltype(&sf_command) command;
  decltype(&sf_error) error;
  decltype(&sf_strerror) strerror;
  decltype(&sf_seek) seek;
  decltype(&sf_readf_double) readfDouble;
  decltype(&sf_readf_int) readfInt;
};

struct SoxrCalls {
  decltype(&soxr_create) create;
  decltype(&soxr_delete) destroy;
  decltype(&soxr_process) process;
  decltype(&soxr_io_spec) ioSpec;
  decltype(&soxr_quality_spec) qualitySpec;
};

// The calls, or one line that says why there are none ("cannot load
// libsndfile: ..."). The library stays loaded once loaded, so that a later
// call costs a look-up only.
std::variant<SndfileCalls, std::string> loadSndfile(const char* library = kSndfileLibrary);
std::variant<SoxrCalls, std::string> loadSoxr(const char* library = kSoxrLibrary);

}  // namespace tonarc
