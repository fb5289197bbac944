#include "cli/progress.h"

#include "cli/session.h"

namespace tonarc::cli {

ProgressLine::ProgressLine(std::ostream& err, bool shown, std::string_view label, int total)
    : err_(err), shown_(shown), label_(printable(label)), total_(total) {}

void ProgressLine::update(int done) {
  if (!shown_) return;
  if (total_ <= 0) {  // no total known: a count
    err_ << '\r' << label_ << ": " << done << "\x1b[K" << std::flush;
    drawn_ = true;
    return;
  }
  const int percent = static_cast<int>(100LL * done / total_);
  if (percent == lastPercent_) return;  // a line per percent, not per sector
  lastPercent_ = percent;
  err_ << '\r' << label_ << ": " << done << '/' << total_ << " (" << percent << "%)\x1b[K"
       << std::flush;
  drawn_ = true;
}

void ProgressLine::finish() {
  if (!drawn_) return;
  err_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace tonarc::cli
