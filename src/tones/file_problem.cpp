#include "tones/file_problem.h"

#include <cstring>

namespace tonarc {

std::string FileProblem::reason() const {
  if (error != 0) return std::strerror(error);
  return step == Step::Write ? "not written whole (the disk of the PC may be full)" : "failed";
}

std::string FileProblem::describe() const {
  const char* what = "cannot open";
  switch (step) {
    case Step::Open:
      break;
    case Step::Create:
      what = "cannot create";
      break;
    case Step::Write:
      what = "cannot write";
      break;
    case Step::Rename:
      what = "cannot put in place";
      break;
  }
  return path.string() + ": " + what + ": " + reason();
}

}  // namespace tonarc
