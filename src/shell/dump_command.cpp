// Z: the whole sample memory of the active drive's disk, both banks, as one
// raw WAVE file WAVES/repair.wav. It ignores the tone catalogue, so it gives
// the samples of a disk whose tone data is damaged or missing.

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"
#include "shell/app.h"
#include "ui/file_chooser.h"
#include "wave/pc_file.h"
#include "wave/sample_conversion.h"
#include "wave/wave_writer.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kErrorAttr = 0x8C;
constexpr int kFirstSampleSector = sectors::kBankA;
constexpr int kSampleSectors = 2 * kUnitsPerBank * kSectorsPerUnit;  // 1296
constexpr uint32_t kDumpDataBytes = kSampleSectors / kSectorsPerBlock * kPcmBlockBytes;
constexpr uint32_t kDumpRate = 30000;

}  // namespace

void App::dumpSampleMemory() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  auto fail = [&](std::string_view utf8Message) {
    video.attribute = kErrorAttr;
    ui_.showStatusText(cp437FromUtf8(utf8Message));
    video.attribute = 0x07;
  };
  // Without a source there is nothing to read, and a file of silence would
  // replace the last good dump.
  if (drive.sourceKind() == SourceKind::NoSource) {
    return fail("No disk to dump: choose this drive's source with D first!");
  }

  // The dump grows under another name, so a dump given up or cut short never
  // replaces the last complete one.
  const fs::path dir = workingDirectory(home_, masks::kWaves);
  const fs::path final = dir / "repair.wav";
  const fs::path partial = dir / ".repair.wav.part";
  auto created = PcFile::create(partial);
  if (auto* reason = std::get_if<std::string>(&created)) {
    return fail("Cannot create WAVES/repair.wav: " + *reason);
  }
  PcFile& file = std::get<PcFile>(created);
  std::error_code ignored;

  file.write(waveHeader(kDumpDataBytes, kDumpRate, 0));
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  for (int sector = kFirstSampleSector; sector < kFirstSampleSector + kSampleSectors;
       sector += kSectorsPerBlock) {
    SectorOutcome outcome = drive.volume->readSectors(kSectorsPerBlock, sector, packed);
    if (outcome == SectorOutcome::NotReadyCancelled) {
      file.close();
      fs::remove(partial, ignored);
      video.attribute = 0x0F;
      ui_.showMessage(3);
      return;
    }
    // A block that could not be read is silence in the dump (the volume
    // leaves zeros), never the samples of the block before it.
    unpackBlock(packed, pcm);
    file.write(pcm);
  }

  if (!file.close()) {
    fs::remove(partial, ignored);
    return fail("Could not write WAVES/repair.wav: the disk of the PC may be full.");
  }
  std::error_code renamed;
  fs::rename(partial, final, renamed);
  if (renamed) {
    fs::remove(partial, ignored);
    fail("Could not write WAVES/repair.wav: " + renamed.message());
  }
}

}  // namespace tonarc
