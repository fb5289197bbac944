// tonarc convert: a disk image from one file format into the other, raw
// sectors and HFE.

#include <array>
#include <span>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "cli/output_file.h"
#include "media/journal_name.h"
#include "media/safe_file.h"
#include "volume/new_image_file.h"
#include "volume/open_volume.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc convert IN OUT [--force] [--ignore-bad-sectors]

Writes the 1440 sectors of the disk image IN (raw or HFE, told by its
content) into a new image file OUT, whose format its name chooses: an HFE
image for a name ending in .hfe, a raw image of 737,280 bytes for any other.
A sector an HFE image lacks or holds damaged fails the conversion unless
--ignore-bad-sectors, which writes zeros for it and says so. OUT is replaced
only with --force; IN is never changed.

  tonarc convert DSKA0001.hfe strings.sdk
  tonarc convert strings.sdk /media/usb/DSKA0002.hfe
)";

class ConvertCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "convert", "convert an image between raw and HFE", kUsage);
    command->add_option("IN", in_, "the image file to read")->required();
    command->add_option("OUT", out_, "the image file to write")->required();
    takeForce(*command, "replace an existing OUT");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    if (auto problem = journalNameProblem(out_)) return session.fail(out_, *problem);
    if (auto problem = checkReplaceable(out_, overwrite())) return session.fail(out_, *problem);
    auto image = session.openOrFail(in_, Access::Read);
    if (!image) return kFailed;
    if (image->isFloppy()) {
      return session.fail(in_, "not an image file (read makes an image of a floppy)");
    }
    if (image->volume().source().isFile(out_)) {
      return session.fail(out_, "OUT is the image being read");
    }
    auto created = NewImageFile::create(out_);
    if (auto* error = std::get_if<std::string>(&created)) {
      return session.fail(out_, "cannot create: " + *error);
    }
    NewImageFile& out = std::get<NewImageFile>(created);
    // A cylinder at a time, each written as soon as read: the output is on
    // its way to the disk while the rest is decoded.
    std::array<uint8_t, kCylinderBytes> cylinder;
    for (int first = 0; first < kDiskSectors; first += 2 * kSectorsPerTrack) {
      for (int track = first; track < first + 2 * kSectorsPerTrack; track += kSectorsPerTrack) {
        auto sectors = std::span(cylinder).subspan(static_cast<size_t>(track - first) * kSectorBytes,
                                                   size_t{kSectorsPerTrack} * kSectorBytes);
        SectorOutcome read = image->volume().readSectors(kSectorsPerTrack, track, sectors);
        if (read == SectorOutcome::BadSectorIgnored) {
          // Only the bad sectors go as zeros, not the whole track.
          for (int s = track; s < track + kSectorsPerTrack; ++s) {
            auto sector =
                sectors.subspan(static_cast<size_t>(s - track) * kSectorBytes, kSectorBytes);
            SectorOutcome one = image->volume().readSectors(1, s, sector);
            if (auto problem = image->readProblem(one)) return session.fail(in_, *problem);
          }
        } else if (auto problem = image->readProblem(read)) {
          return session.fail(in_, *problem);
        }
      }
      if (!out.write(cylinder)) return session.fail(out_, "cannot write: " + out.error());
    }
    // Asked again at the end, as another program may have opened it since.
    if (auto problem = checkReplaceable(out_, overwrite())) return session.fail(out_, *problem);
    if (auto error = out.commit()) return session.fail(out_, "cannot write: " + *error);
    session.note(out_, "written");
    return kSucceeded;
  }

 private:
  std::string in_;
  std::string out_;
};

}  // namespace

std::unique_ptr<Command> makeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace tonarc::cli
