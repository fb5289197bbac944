#pragma once
// Progress of long work on stderr, one line rewritten in place, and only
// when stderr is a terminal: a pipe or a log file gets nothing.

#include <ostream>
#include <string>
#include <string_view>

#include "volume/format_volume.h"
#include "volume/image_transfer.h"

namespace tonarc::cli {

// With a total of 0, a count of what is done so far.
class ProgressLine {
 public:
  // The label may hold a name: it is shown printable.
  ProgressLine(std::ostream& err, bool shown, std::string_view label, int total);
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(int done);
  // Clears the line, so a message after it starts on a clean one.
  void finish();

 private:
  std::ostream& err_;
  bool shown_;
  std::string label_;
  int total_;
  int lastPercent_ = -1;
  bool drawn_ = false;
};

// The same line, told by a whole-disk copy.
class TransferProgressLine final : public TransferProgress {
 public:
  explicit TransferProgressLine(ProgressLine& line) : line_(line) {}
  void sectorCopied(int logicalSector) override { line_.update(logicalSector + 1); }

 private:
  ProgressLine& line_;
};

// The same line, told by a format.
class FormatProgressLine final : public FormatProgress {
 public:
  explicit FormatProgressLine(ProgressLine& line) : line_(line) {}
  void sectorsWritten(int done, int) override { line_.update(done); }

 private:
  ProgressLine& line_;
};

}  // namespace tonarc::cli
