// A disk's tone catalogue from outside: the input is spliced into a real
// image over the patch area, the memo, the tone parameter area and the tone
// directory (sectors 126-143), so the fuzzer spends its time there and not
// in the samples. The volume over it is listed, its patches sized, every
// tone's export planned and its blocks read, a copy planned and placed, and
// one tone deleted with compaction, all in memory. Nothing may read or
// write off the disk, a bank may never offer more than it has, and every
// write of the compaction must stay inside the deleted tone's bank.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "media/memory_image.h"
#include "tones/delete.h"
#include "tones/listing.h"
#include "tones/patches.h"
#include "tones/tone_library.h"
#include "volume/format_volume.h"
#include "wave/sample_conversion.h"
#include "wave/wave_export.h"

namespace {

using namespace tonarc;

// Notes where every write lands.
class WatchedImage final : public BlockSource {
 public:
  explicit WatchedImage(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return "fuzz"; }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return inner_.read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    writes.push_back({first, first + count});
    return inner_.write(first, count, in);
  }
  BlockStatus flush() override { return BlockStatus::done(); }
  std::vector<std::pair<int, int>> writes;  // [first, end) of each

 private:
  MemoryImage inner_;
};

// DeleteQuestions brings the compaction's notices with it.
class Quiet final : public DeleteQuestions {
 public:
  void movingToneData() override {}
  DeleteChoice confirmDelete(int) override { return DeleteChoice::Delete; }
};

const std::vector<uint8_t>& baseImage() {
  static const std::vector<uint8_t> image = blankImage();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kFirst = static_cast<size_t>(sectors::kPatchArea) * kSectorBytes;
  constexpr size_t kEnd = static_cast<size_t>(sectors::kBankA) * kSectorBytes;
  if (size < 1) return 0;
  std::vector<uint8_t> bytes = baseImage();
  std::memcpy(bytes.data() + kFirst, data + 1, std::min(size - 1, kEnd - kFirst));
  const int victim = data[0] % kToneSlots;

  NoPrompts prompts;
  auto source = std::make_unique<WatchedImage>(bytes);
  WatchedImage* watched = source.get();
  Volume volume(std::move(source), prompts);
  volume.identify();
  volume.readToneAreas();

  const ToneListing listing = listTones(volume);
  if (listing.memory.usedA + listing.memory.freeA != kUnitsPerBank) std::abort();
  if (listing.memory.usedB + listing.memory.freeB != kUnitsPerBank) std::abort();
  (void)listPatches(volume);

  std::array<uint8_t, kBlockBytes> packed{};
  for (const ToneEntry& tone : listing.tones) {
    for (ExportMode mode : {ExportMode::WholeArea, ExportMode::OwnRange}) {
      ExportPlan plan = planExport(volume.tone(tone.slot), mode);
      if (plan.loopStart > plan.loopEnd || plan.loopEnd > plan.count) std::abort();
      for (uint32_t at = 0; at < plan.count; at += kSamplesPerBlock) {
        SampleLocation where = locateSample(plan.bank, plan.firstUnit, plan.first + at);
        if (where.sector < sectors::kBankA || where.sector + kSectorsPerBlock > kDiskSectors) {
          std::abort();
        }
        volume.readSectors(kSectorsPerBlock, where.sector, packed);
      }
    }
    CopyPlan copy = planCopy(volume.tone(tone.slot), CopyMode::Part);
    if (copy.unitCount < 0 || copy.unitCount > kUnitsPerBank) std::abort();
  }

  const uint8_t bank = volume.tone(victim).entry.bank;
  Quiet quiet;
  deleteToneWithCompaction(volume, victim, quiet);
  // The compaction writes only inside the tone's bank, the catalogue only
  // its own sectors.
  for (auto [first, end] : watched->writes) {
    const bool catalogue = first >= sectors::kToneParameterArea && end <= sectors::kBankA;
    const bool inBank = bank <= 1 && first >= firstSectorOfUnit(bank, 0) &&
                        end <= firstSectorOfUnit(bank, kUnitsPerBank);
    if (!catalogue && !inBank) std::abort();
  }
  return 0;
}
