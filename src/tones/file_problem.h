#pragma once
// A PC file an operation could not open, create, write or rename, with the
// reason the OS gave.

#include <cstdint>
#include <filesystem>
#include <string>

namespace tonarc {

struct FileProblem {
  enum class Step : uint8_t { Open, Create, Write, Rename };
  std::filesystem::path path;
  Step step = Step::Open;
  int error = 0;  // the errno, 0 where the OS gave none (a write that came up short)

  // The OS's words for the error: "No such file or directory"; for a write
  // without an errno, that the file could not be written whole.
  std::string reason() const;
  // "WAVES/A.wav: cannot create: Permission denied".
  std::string describe() const;
};

}  // namespace tonarc
