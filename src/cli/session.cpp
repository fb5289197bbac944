#include "cli/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "volume/disk_layout.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kIgnoreHint = " (--ignore-bad-sectors reads it as zeros)";

// The length of the UTF-8 sequence of a printable character at the start
// of text; 0 for a control character or bytes that are no UTF-8.
size_t printableSequence(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte: no overlong forms, no surrogates
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  if (lead == 0xC2 && byte(1) <= 0x9F) return 0;  // U+0080 to U+009F: the C1 controls
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length = printableSequence(text);
    if (length > 0) {
      out.append(text.substr(0, length));
    } else {
      // A C1 control written as UTF-8 is shown byte by byte, as any other.
      const bool c1 = text.size() > 1 && static_cast<uint8_t>(text[0]) == 0xC2 &&
                      (static_cast<uint8_t>(text[1]) & 0xE0) == 0x80;  // 0x80 to 0x9F
      length = c1 ? 2 : 1;
      for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      }
    }
    text.remove_prefix(length);
  }
  return out;
}

SectorPrompts::Answer BatchPrompts::askInsertDisk(const Volume&) {
  if (!refusal_) refusal_ = "no disk in the drive";
  return Answer::Right;
}

SectorPrompts::Answer BatchPrompts::askBadSector(const Volume&, int sector) {
  const std::string where = sector >= 0 ? "sector " + std::to_string(sector) + ": " : "";
  if (ignoreBadSectors_) {
    if (sector >= 0 && !said_.insert(sector).second) return Answer::Right;
    ++passedOver_;
    if (!quiet_) {
      err_ << "tonarc: " << printable(name_) << ": " << where << "bad sector, taken as zeros\n";
    }
    return Answer::Right;
  }
  if (!refusal_) refusal_ = where + "bad sector" + std::string(kIgnoreHint);
  return Answer::Escape;
}

BlockStatus WatchedBlocks::read(int first, int count, std::span<uint8_t> out) {
  BlockStatus status = inner_->read(first, count, out);
  // A floppy's failures are retried and then asked about, and so are an HFE
  // image's missing and damaged sectors; the prompts see them.
  if (!status.ok() && !failedRead_ && inner_->medium() == Medium::File &&
      !inner_->recordsSectorDefects()) {
    failedRead_ = SectorOutcome(SectorOutcome::Failed, status.sector, status.bios, status.error);
  }
  say("read", first, count);
  return status;
}

BlockStatus WatchedBlocks::write(int first, int count, std::span<const uint8_t> in) {
  BlockStatus status = inner_->write(first, count, in);
  say("wrote", first, count);
  return status;
}

BlockStatus WatchedBlocks::writeUnnamed(int first, int count, std::span<const uint8_t> in) {
  BlockStatus status = inner_->writeUnnamed(first, count, in);
  say("wrote", first, count);
  return status;
}

void WatchedBlocks::say(std::string_view what, int first, int count) const {
  if (said_ == nullptr || count <= 0) return;
  *said_ << "tonarc: " << printable(inner_->name()) << ": " << what
         << (count == 1 ? " sector " + std::to_string(first)
                        : " sectors " + std::to_string(first) + "-" +
                              std::to_string(first + count - 1))
         << '\n';
}

int SaidFileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int done = inner_.rename(from, to);
  if (done == 0) said_ << "tonarc: " << printable(to.string()) << ": written\n";
  return done;
}

Disk::Disk(std::string name, std::unique_ptr<BlockSource> source, std::ostream& err,
           bool ignoreBadSectors, Verbosity verbosity)
    : name_(std::move(name)),
      prompts_(std::make_unique<BatchPrompts>(err, name_, ignoreBadSectors,
                                              verbosity == Verbosity::Quiet)) {
  auto watched = std::make_unique<WatchedBlocks>(
      std::move(source), verbosity == Verbosity::Verbose ? &err : nullptr);
  watch_ = watched.get();
  volume_ = std::make_unique<Volume>(std::move(watched), *prompts_);
}

std::optional<std::string> Disk::readProblem() const {
  if (watch_->failedRead()) return watch_->failedRead()->describe();
  if (prompts_->refusal()) return *prompts_->refusal();
  return std::nullopt;
}

std::optional<std::string> Disk::readProblem(const SectorOutcome& read) const {
  if (read.done() || read == SectorOutcome::BadSectorIgnored) return readProblem();
  if (read == SectorOutcome::BadSectorEscaped) return read.describe() + std::string(kIgnoreHint);
  return read.describe();
}

std::optional<std::string> Disk::writeProblem(const SectorOutcome& write) {
  if (write.done()) return std::nullopt;
  return write.describe();
}

std::optional<std::string> Disk::commit() {
  watch_->holdFlushes(false);
  return writeProblem(volume_->flush());
}

std::optional<std::string> Disk::identifyFamily() {
  SectorOutcome read = volume_->identify();
  if (auto problem = readProblem(read)) return problem;
  if (!volume_->identified()) return read.describe();
  if (!isFamilyHeader(volume_->header)) {
    return std::string(
        "not a W-30-family disk: its header names no W-30, S-550, S-500, S-330, S-50 or S-10");
  }
  return std::nullopt;
}

std::optional<std::string> Disk::requireSoundDisk() const {
  if (volume_->holdsSoundDisk()) return std::nullopt;
  return "holds no tones (" + familyModelName(volume_->header) + " " +
         diskTypeWords(volume_->diskType()) + "): tones are on W-30 and S-550 Sound & Song disks";
}

std::string diskTypeWords(DiskType type) {
  switch (type) {
    case DiskType::SoundAndSong: return "Sound & Song disk";
    case DiskType::SongOnly: return "Song disk";
    case DiskType::SystemDisk: return "System disk";
    case DiskType::OtherType: break;
  }
  return "disk of another kind";
}

std::string familyModelName(const DiskHeader& header) {
  const std::string_view four = header.modelPrefix();
  if (four == "W-30") return "W-30";
  if (four == "S550") return "S-550";
  if (four == "S500") return "S-500";
  if (four == "S330") return "S-330";
  if (four == "S-50") return "S-50";
  if (four == "S-10") return "S-10";
  return "";
}

int Session::fail(std::string_view subject, std::string_view message) {
  error(subject, message);
  return kFailed;
}

void Session::warn(std::string_view subject, std::string_view message) {
  if (verbosity_ != Verbosity::Quiet) error(subject, message);
}

void Session::note(std::string_view subject, std::string_view message) {
  if (verbosity_ == Verbosity::Verbose) error(subject, message);
}

void Session::error(std::string_view subject, std::string_view message) {
  // The message may hold a name too: one a file system gave back.
  err() << "tonarc: ";
  if (!subject.empty()) err() << printable(subject) << ": ";
  err() << printable(message) << '\n';
}

StreamBytes readStandardInput(size_t limit) {
  if (::isatty(STDIN_FILENO) == 1) {
    StreamBytes none;
    none.error = ENOTTY;
    return none;
  }
  return readStream(STDIN_FILENO, limit);
}

namespace {

std::string refusalOfStandardInput(const std::string& command) {
  return "standard input is only read, and '" + command +
         "' writes its image: give an image file (try 'tonarc " + command + " --help')";
}

}  // namespace

int Session::refuseStandardInput() {
  inputRefused_ = true;
  warn(kStandardInput, refusalOfStandardInput(command));
  return kUsageError;
}

std::variant<std::unique_ptr<Disk>, OpenError> Session::openStandardInput(Access access) {
  using Kind = OpenError::Kind;
  if (access == Access::Write) {
    inputRefused_ = true;
    return OpenError{Kind::Unreadable, refusalOfStandardInput(command)};
  }
  if (!input_) {
    StreamBytes got = env_.readInput(kLargestStreamedImage);
    if (got.tooLong) {
      input_ = OpenError{Kind::NotADisk, "standard input holds more than " +
                                             groupedNumber(kLargestStreamedImage) +
                                             " bytes: no disk image is that large"};
    } else if (got.error == ENOTTY) {
      input_ = OpenError{Kind::Unreadable,
                         "standard input is a terminal: give the image through a pipe or '<'"};
    } else if (got.error != 0) {
      input_ = OpenError{Kind::Unreadable,
                         std::string("cannot read standard input: ") + std::strerror(got.error)};
    } else {
      input_ = std::move(got.bytes);
    }
  }
  if (auto* error = std::get_if<OpenError>(&*input_)) return *error;
  // Each opener its own copy: a command may open "-" twice (list - -).
  auto source = openImageBytes(std::get<std::vector<uint8_t>>(*input_), "standard input");
  if (auto* error = std::get_if<OpenError>(&source)) return *error;
  return std::make_unique<Disk>(std::string(kStandardInput),
                                std::move(std::get<std::unique_ptr<BlockSource>>(source)), err(),
                                ignoreBadSectors);
}

std::variant<std::unique_ptr<Disk>, OpenError> Session::open(const std::string& path,
                                                             Access access) {
  if (path == kStandardInput) return openStandardInput(access);
  auto source = env_.openSource(path, access, lockWait);
  if (auto* error = std::get_if<OpenError>(&source)) {
    OpenError said = *error;
    if (said.kind == OpenError::Kind::NeedsRollBack) said.message += " ('tonarc recover' does it alone)";
    return said;
  }
  return std::make_unique<Disk>(path, std::move(std::get<std::unique_ptr<BlockSource>>(source)),
                                err(), ignoreBadSectors, verbosity_);
}

std::unique_ptr<Disk> Session::openOrFail(const std::string& path, Access access) {
  auto opened = open(path, access);
  if (auto* error = std::get_if<OpenError>(&opened)) {
    fail(path, error->message);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<Disk>>(opened));
}

}  // namespace tonarc::cli
