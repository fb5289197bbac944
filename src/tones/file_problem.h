#pragma once
// A PC file an operation could not open, create or write, with the reason
// the OS gave.

#include <cstdint>
#include <filesystem>
#include <string>

namespace tonarc {

struct FileProblem {
  enum class Step : uint8_t {
    Open,    // an existing file, for reading
    Create,  // the file made beside its name
    Write,   // writing it, putting it on storage or giving it its name
  };
  std::filesystem::path path;
  Step step = Step::Open;
  std::string reason;  // the OS's words: "No such file or directory"

  // "WAVES/A.wav: cannot create: Permission denied".
  std::string describe() const;
};

}  // namespace tonarc
