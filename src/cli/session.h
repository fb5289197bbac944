#pragma once
// What every subcommand shares: the streams, the exit codes, the one-line
// error format, the sector prompts of a batch run (no questions), and the
// disks it opens, each watched for reads that went wrong underneath an
// operation that carries on with zeros.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "volume/open_volume.h"
#include "volume/volume.h"

namespace tonarc::cli {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

using SourceOpener = std::function<std::variant<std::unique_ptr<BlockSource>, OpenError>(
    const std::filesystem::path&, Access, LockWait)>;

// Where a run's output goes and what it opens disks with; tests give string
// streams and fake drives.
struct Environment {
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool outIsTerminal = false;  // aligned columns either way; emphasis only on a terminal
  bool errIsTerminal = false;  // progress is shown only then
  SourceOpener openSource = [](const std::filesystem::path& path, Access access, LockWait wait) {
    return openBlockSource(path, systemFileOps(), access, wait);
  };
  // The calls that change files past openSource: an image put back alone,
  // made files given their names (tests fail or count them).
  FileOps* fileOps = &systemFileOps();
};

// The questions of the sector layer answered without a user: a bad sector
// is given up (the read leaves zeros and the command fails) unless bad
// sectors are to be ignored, then it is passed over and said on stderr
// (once, however many reads meet it: a track read and then its sectors); an
// empty drive and a write-protected disk are given up at once.
class BatchPrompts final : public SectorPrompts {
 public:
  BatchPrompts(std::ostream& err, std::string name, bool ignoreBadSectors)
      : err_(err), name_(std::move(name)), ignoreBadSectors_(ignoreBadSectors) {}
  Answer askInsertDisk(const Volume&) override;
  Answer askBadSector(const Volume&, int sector) override;
  Answer askWriteProtected(const Volume&) override { return Answer::Right; }
  void showDriveStatus(const Volume&, DriveStatusText) override {}

  // The first question given up at, as a message: what the command stops on
  // even where the operation below went on with zeros.
  const std::optional<std::string>& refusal() const { return refusal_; }
  int sectorsPassedOver() const { return passedOver_; }

 private:
  std::ostream& err_;
  std::string name_;
  bool ignoreBadSectors_;
  std::optional<std::string> refusal_;
  int passedOver_ = 0;
  std::set<int> said_;
};

// A block source that notes the first read of an image file that failed.
// Some operations carry on past such a read (a song sector comes back as
// 0xFF, an exported block as silence); a batch command must not.
class WatchedBlocks final : public BlockSource {
 public:
  explicit WatchedBlocks(std::unique_ptr<BlockSource> inner) : inner_(std::move(inner)) {}
  Medium medium() const override { return inner_->medium(); }
  std::string name() const override { return inner_->name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override;
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return inner_->write(first, count, in);
  }
  BlockStatus writeUnnamed(int first, int count, std::span<const uint8_t> in) override {
    return inner_->writeUnnamed(first, count, in);
  }
  // An image file's flushes are passed over while they are held: the file
  // then takes every write of the command at its end, or none.
  BlockStatus flush() override {
    if (flushesHeld_ && inner_->medium() == Medium::File) return BlockStatus::done();
    return inner_->flush();
  }
  void discard() override { inner_->discard(); }
  void reset() override { inner_->reset(); }
  bool isFile(const std::filesystem::path& path) const override { return inner_->isFile(path); }
  bool recordsSectorDefects() const override { return inner_->recordsSectorDefects(); }

  const std::optional<SectorOutcome>& failedRead() const { return failedRead_; }
  void holdFlushes(bool held) { flushesHeld_ = held; }

 private:
  std::unique_ptr<BlockSource> inner_;
  std::optional<SectorOutcome> failedRead_;
  bool flushesHeld_ = false;
};

// One IMAGE argument, open.
class Disk {
 public:
  Disk(std::string name, std::unique_ptr<BlockSource> source, std::ostream& err,
       bool ignoreBadSectors);
  const std::string& name() const { return name_; }
  Volume& volume() { return *volume_; }
  bool isFloppy() const { return volume_->isFloppy(); }

  // Why the command cannot go on after this read: the read itself, or any
  // read before it that an operation passed over. nullopt when it can: the
  // read was done, or its bad sector was passed over on request.
  std::optional<std::string> readProblem(const SectorOutcome& read) const;
  // The same, for operations that say nothing of their reads.
  std::optional<std::string> readProblem() const;
  // Why the write (or flush) did not get through; nullopt when it did.
  static std::optional<std::string> writeProblem(const SectorOutcome& write);

  // From now on an image file keeps what the operations write until
  // commit(), so that a command of several steps (three tones deleted, one
  // copy after another) changes the file whole or not at all; a disk
  // dropped without commit() drops the writes. A floppy is written as the
  // operations go: it cannot hold them back.
  void holdWrites() { watch_->holdFlushes(true); }
  // Puts everything written on the medium; why not, when it did not get there.
  std::optional<std::string> commit();

  // Reads the header. nullopt once it is a W-30-family disk; else why not.
  std::optional<std::string> identifyFamily();
  // After identifyFamily: why the tone commands cannot use the disk.
  std::optional<std::string> requireSoundDisk() const;

 private:
  std::string name_;
  std::unique_ptr<BatchPrompts> prompts_;
  WatchedBlocks* watch_ = nullptr;
  std::unique_ptr<Volume> volume_;
};

// Text for a terminal from names that may hold anything a file name can: a
// control byte (C0, DEL, C1) and a byte that is no part of UTF-8 as \xHH
// ("\x1b", "\x07"), so that a name never moves the cursor, rings the bell
// or retitles the terminal. Everything else as it is.
std::string printable(std::string_view text);

// "Sound & Song disk", "Song disk", "System disk", "disk of another kind".
std::string diskTypeWords(DiskType type);
// "W-30", "S-550", "S-500", "S-330", "S-50", "S-10", or "" for another header.
std::string familyModelName(const DiskHeader& header);

class Session {
 public:
  explicit Session(Environment& env) : env_(env) {}
  std::ostream& out() { return *env_.out; }
  std::ostream& err() { return *env_.err; }
  bool outIsTerminal() const { return env_.outIsTerminal; }
  bool errIsTerminal() const { return env_.errIsTerminal; }
  FileOps& fileOps() { return *env_.fileOps; }

  // Set by the subcommands that take --ignore-bad-sectors.
  bool ignoreBadSectors = false;
  // How long an image another command holds is waited for (--wait).
  LockWait lockWait = kNoWait;

  // "tonarc: SUBJECT: MESSAGE" on stderr; kFailed.
  int fail(std::string_view subject, std::string_view message);
  // "tonarc: SUBJECT: MESSAGE" on stderr, and the command goes on.
  void warn(std::string_view subject, std::string_view message);

  // Opens the disk at path, or says why not. A command that only reads
  // takes it for reading: it shares the image with other readers and
  // changes nothing of it.
  std::variant<std::unique_ptr<Disk>, OpenError> open(const std::string& path, Access access);
  // The same, after saying why not on stderr: nullptr then.
  std::unique_ptr<Disk> openOrFail(const std::string& path, Access access);

 private:
  Environment& env_;
};

}  // namespace tonarc::cli
