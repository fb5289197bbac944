/*
 * Loads libsndfile and libsoxr by name and gives callers a table of function pointers for each.
 * Both loaders take the same path: open the library, look up each entry point, then return either
 * the filled table or a string with the reason.
 */
#include "wave/sound_libraries.h"

#include "media/shared_library.h"

namespace tonarc {

namespace {

// With "libsoxr" and soxr_create missing, this reads "cannot load libsoxr: it has no soxr_create".
std::string missingCall(const char* what, const SharedLibrary& library) {
  return std::string("cannot load ") + what + ": it has no " + library.missing;
}

}  // namespace

std::variant<SndfileCalls, std::string> loadSndfile(const char* name) {
  auto opened = SharedLibrary::open(name, "libsndfile");
  if (auto* refused = std::get_if<std::string>(&opened)) return *refused;
  SharedLibrary& library = std::get<SharedLibrary>(opened);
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
  // One check after the last lookup covers them all, so a table with a gap is not returned.
  if (!library.missing.empty()) return missingCall("libsndfile", library);
  return c;
}

// SoundSamples::open calls this only to resample, and passes the string on as the message of an
// Unsupported error.
std::variant<SoxrCalls, std::string> loadSoxr(const char* name) {
  auto opened = SharedLibrary::open(name, "libsoxr");
  if (auto* refused = std::get_if<std::string>(&opened)) return *refused;
  SharedLibrary& library = std::get<SharedLibrary>(opened);
  SoxrCalls c{};
  library.resolve("soxr_create", c.create);
  // The member cannot be called delete, a C++ keyword.
  library.resolve("soxr_delete", c.destroy);
  library.resolve("soxr_process", c.process);
  library.resolve("soxr_io_spec", c.ioSpec);
  library.resolve("soxr_quality_spec", c.qualitySpec);
  if (!library.missing.empty()) return missingCall("libsoxr", library);
  return c;
}

}  // namespace tonarc
