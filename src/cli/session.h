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

#include "media/file_ops.h"
#include "media/memory_image.h"
#include "volume/open_volume.h"
#include "volume/volume.h"

namespace tonarc::cli {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// How much a run says on stderr besides its errors, which are always said:
// -q nothing more (no progress, no warnings), -v also each run of sectors
// read or written and each file read or made.
enum class Verbosity : uint8_t { Quiet, Normal, Verbose };

using SourceOpener = std::function<std::variant<std::unique_ptr<BlockSource>, OpenError>(
    const std::filesystem::path&, Access, LockWait)>;

// The IMAGE argument that names standard input.
constexpr std::string_view kStandardInput = "-";
// The most bytes taken from standard input as an image: a raw image is
// 737,280 bytes and an HFE image of the same disk a few times that.
constexpr size_t kLargestStreamedImage = size_t{8} << 20;

// Standard input whole, when it is no terminal (a terminal gives ENOTTY:
// nothing is waited for that the user would have to type).
StreamBytes readStandardInput(size_t limit);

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
  // Standard input, for an IMAGE given as "-".
  std::function<StreamBytes(size_t limit)> readInput = readStandardInput;
};

// The questions of the sector layer answered without a user: a bad sector
// is given up (the read leaves zeros and the command fails) unless bad
// sectors are to be ignored, then it is passed over and said on stderr
// (once, however many reads meet it: a track read and then its sectors); an
// empty drive and a write-protected disk are given up at once.
class BatchPrompts final : public SectorPrompts {
 public:
  BatchPrompts(std::ostream& err, std::string name, bool ignoreBadSectors, bool quiet = false)
      : err_(err), name_(std::move(name)), ignoreBadSectors_(ignoreBadSectors), quiet_(quiet) {}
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
  bool quiet_;  // a sector passed over is not said
  std::optional<std::string> refusal_;
  int passedOver_ = 0;
  std::set<int> said_;
};

// A block source that notes the first read of an image file that failed.
// Some operations carry on past such a read (a song sector comes back as
// 0xFF, an exported block as silence); a batch command must not. Given a
// stream, it says there each run of sectors read or written as it goes.
class WatchedBlocks final : public BlockSource {
 public:
  explicit WatchedBlocks(std::unique_ptr<BlockSource> inner, std::ostream* said = nullptr)
      : inner_(std::move(inner)), said_(said) {}
  Medium medium() const override { return inner_->medium(); }
  std::string name() const override { return inner_->name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override;
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override;
  BlockStatus writeUnnamed(int first, int count, std::span<const uint8_t> in) override;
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
  void say(std::string_view what, int first, int count) const;

  std::unique_ptr<BlockSource> inner_;
  std::ostream* said_;
  std::optional<SectorOutcome> failedRead_;
  bool flushesHeld_ = false;
};

// One IMAGE argument, open.
class Disk {
 public:
  Disk(std::string name, std::unique_ptr<BlockSource> source, std::ostream& err,
       bool ignoreBadSectors, Verbosity verbosity = Verbosity::Normal);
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

// The environment's file calls, each file that takes its name said on a
// stream: the files a command makes, as it makes them.
class SaidFileOps final : public FileOps {
 public:
  SaidFileOps(FileOps& inner, std::ostream& said) : inner_(inner), said_(said) {}
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    return inner_.pread(fd, data, bytes, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    return inner_.pwrite(fd, data, bytes, offset);
  }
  int fdatasync(int fd) override { return inner_.fdatasync(fd); }
  int ftruncate(int fd, off_t length) override { return inner_.ftruncate(fd, length); }
  int unlink(const std::filesystem::path& path) override { return inner_.unlink(path); }
  int create(const std::filesystem::path& path) override { return inner_.create(path); }
  int syncDirectory(const std::filesystem::path& dir) override { return inner_.syncDirectory(dir); }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return inner_.link(from, to);
  }

 private:
  FileOps& inner_;
  std::ostream& said_;
};

class Session {
 public:
  explicit Session(Environment& env, Verbosity verbosity = Verbosity::Normal)
      : env_(env), verbosity_(verbosity), saidOps_(*env.fileOps, *env.err) {}
  std::ostream& out() { return *env_.out; }
  std::ostream& err() { return *env_.err; }
  bool outIsTerminal() const { return env_.outIsTerminal; }
  bool errIsTerminal() const { return env_.errIsTerminal; }
  // A progress line, on a terminal, is for the runs that neither keep quiet
  // nor say each step on lines of their own.
  bool showsProgress() const { return env_.errIsTerminal && verbosity_ == Verbosity::Normal; }
  Verbosity verbosity() const { return verbosity_; }
  FileOps& fileOps() { return verbosity_ == Verbosity::Verbose ? saidOps_ : *env_.fileOps; }

  // Set by the subcommands that take --ignore-bad-sectors.
  bool ignoreBadSectors = false;
  // How long an image another command holds is waited for (--wait).
  LockWait lockWait = kNoWait;

  // "tonarc: SUBJECT: MESSAGE" on stderr; kFailed.
  int fail(std::string_view subject, std::string_view message);
  // "tonarc: SUBJECT: MESSAGE" on stderr, whatever the verbosity: an error
  // the command goes on past, to fail at its end.
  void error(std::string_view subject, std::string_view message);
  // The same for a warning, which -q keeps back; the command goes on.
  void warn(std::string_view subject, std::string_view message);
  // The same for a step of the work, said with -v only.
  void note(std::string_view subject, std::string_view message);

  // Opens the disk at path, or says why not. A command that only reads
  // takes it for reading: it shares the image with other readers and
  // changes nothing of it. "-" is an image read from standard input (once,
  // however often it is named), for reading only; a command that would
  // write it is refused, and its status becomes a usage error.
  std::variant<std::unique_ptr<Disk>, OpenError> open(const std::string& path, Access access);
  // The same, after saying why not on stderr: nullptr then.
  std::unique_ptr<Disk> openOrFail(const std::string& path, Access access);

  // The subcommand running ("list"), for the hint of a usage error.
  std::string command;
  // Says that a command that makes or changes its image cannot take it
  // from standard input; kUsageError.
  int refuseStandardInput();
  // True once an image to be written was given as "-": the command's
  // status is then a usage error, whatever it returned.
  bool standardInputRefused() const { return inputRefused_; }

 private:
  std::variant<std::unique_ptr<Disk>, OpenError> openStandardInput(Access access);

  Environment& env_;
  Verbosity verbosity_;
  SaidFileOps saidOps_;
  bool inputRefused_ = false;
  // Standard input's bytes once read, or why they could not be.
  std::optional<std::variant<std::vector<uint8_t>, OpenError>> input_;
};

}  // namespace tonarc::cli
