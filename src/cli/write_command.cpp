// tonarc write: an image file written onto a floppy (I, PC>>Roland).

#include <algorithm>
#include <vector>

#include "cli/command.h"
#include "cli/progress.h"
#include "volume/image_transfer.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc write IMAGE DEVICE

Writes all 1440 sectors of the image file IMAGE onto the floppy in DEVICE, as
the PC>>Roland choice of the I command does. The whole image is read first,
so an image that cannot be read leaves the floppy as it was.

  tonarc write D_IMAGES/strings.sdk /dev/fd0
)";

// The image, read whole, as the source of the copy.
class BufferBlocks final : public BlockSource {
 public:
  explicit BufferBlocks(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return "image"; }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    if (first < 0 || count < 1 || first + count > kDiskSectors) {
      return BlockStatus::failed(diskstatus::kSectorNotFound, first);
    }
    std::copy_n(bytes_.begin() + first * kSectorBytes, count * kSectorBytes, out.begin());
    return BlockStatus::done();
  }
  BlockStatus write(int first, int, std::span<const uint8_t>) override {
    return BlockStatus::failed(diskstatus::kWriteProtected, first, EROFS);
  }
  BlockStatus flush() override { return BlockStatus::done(); }

 private:
  std::vector<uint8_t> bytes_;
};

class WriteCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "write", "write an image file onto a floppy", kUsage);
    takeImage(*command, "the image file to write");
    command->add_option("DEVICE", device_, "the floppy's block device")->required();
    return command;
  }

  int run(Session& session) override {
    auto image = openImage(session, Access::Read);
    if (!image) return kFailed;
    if (image->isFloppy()) {
      return session.fail(image_, "not an image file (write puts an image file onto a floppy)");
    }
    if (auto problem = image->identifyFamily()) return session.fail(image_, *problem);
    std::vector<uint8_t> bytes(kDiskBytes);
    for (int first = 0; first < kDiskSectors; first += kSectorsPerTrack) {
      auto track = std::span(bytes).subspan(static_cast<size_t>(first) * kSectorBytes);
      SectorOutcome read = image->volume().readSectors(kSectorsPerTrack, first, track);
      if (auto problem = image->readProblem(read)) return session.fail(image_, *problem);
    }

    auto floppy = session.openOrFail(device_, Access::Write);
    if (!floppy) return kFailed;
    if (!floppy->isFloppy()) {
      return session.fail(device_, "not a floppy device (write puts an image file onto a floppy)");
    }
    ProgressLine line(session.err(), session.showsProgress(), "writing " + device_, kDiskSectors);
    TransferProgressLine progress(line);
    NoPrompts read;  // the bytes are in memory: no read of them fails
    Volume whole(std::make_unique<BufferBlocks>(std::move(bytes)), read);
    CopyResult result = copyImageToFloppy(whole, floppy->volume(), progress);
    line.finish();
    if (result.end != CopyEnd::Complete) {
      return session.fail(device_, result.failure.done() ? result.error : result.failure.describe());
    }
    if (auto problem = Disk::writeProblem(floppy->volume().flush())) {
      return session.fail(device_, *problem);
    }
    return kSucceeded;
  }

 private:
  std::string device_;
};

}  // namespace

std::unique_ptr<Command> makeWriteCommand() { return std::make_unique<WriteCommand>(); }

}  // namespace tonarc::cli
