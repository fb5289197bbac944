/*
 * Joins path, failed step and reason into one line; Open keeps the default wording.
 */
#include "tones/file_problem.h"

namespace tonarc {

std::string FileProblem::describe() const {
  const char* what = "cannot open";
  if (step == Step::Create) what = "cannot create";
  if (step == Step::Write) what = "cannot write";
  return path.string() + ": " + what + ": " + reason;
}

}  // namespace tonarc
