#include "cli/session.h"

#include "volume/disk_layout.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kIgnoreHint = " (--ignore-bad-sectors reads it as zeros)";

}  // namespace

SectorPrompts::Answer BatchPrompts::askInsertDisk(const Volume&) {
  if (!refusal_) refusal_ = "no disk in the drive";
  return Answer::Right;
}

SectorPrompts::Answer BatchPrompts::askBadSector(const Volume&, int sector) {
  const std::string where = sector >= 0 ? "sector " + std::to_string(sector) + ": " : "";
  if (ignoreBadSectors_) {
    ++passedOver_;
    err_ << "tonarc: " << name_ << ": " << where << "bad sector, taken as zeros\n";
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
  return status;
}

Disk::Disk(std::string name, std::unique_ptr<BlockSource> source, std::ostream& err,
           bool ignoreBadSectors)
    : name_(std::move(name)),
      prompts_(std::make_unique<BatchPrompts>(err, name_, ignoreBadSectors)) {
  auto watched = std::make_unique<WatchedBlocks>(std::move(source));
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
  warn(subject, message);
  return kFailed;
}

void Session::warn(std::string_view subject, std::string_view message) {
  err() << "tonarc: ";
  if (!subject.empty()) err() << subject << ": ";
  err() << message << '\n';
}

std::variant<std::unique_ptr<Disk>, OpenError> Session::open(const std::string& path) {
  auto source = env_.openSource(path);
  if (auto* error = std::get_if<OpenError>(&source)) return *error;
  return std::make_unique<Disk>(path, std::move(std::get<std::unique_ptr<BlockSource>>(source)),
                                err(), ignoreBadSectors);
}

std::unique_ptr<Disk> Session::openOrFail(const std::string& path) {
  auto opened = open(path);
  if (auto* error = std::get_if<OpenError>(&opened)) {
    fail(path, error->message);
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<Disk>>(opened));
}

}  // namespace tonarc::cli
