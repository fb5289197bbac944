// Ins: WAVE files from WAVES become one main tone and its subtones in the
// first free units of bank A or B, with a tone file's parameters where one
// lies beside a WAVE file.

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "shell/app.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "wave/pc_file.h"
#include "wave/tone_block.h"
#include "wave/tone_file.h"
#include "wave/wave_import.h"
#include "wave/wave_reader.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kWindowAttr = 0x19, kEntryAttr = 0x1B, kProgressTextAttr = 0x1F;
constexpr int kMaxEntries = kToneSlots;
constexpr int kNameCells = 12;

// A name in at most `cells` cells, a longer one ending in "~".
std::string shortened(const std::string& cp437, int cells) {
  if (static_cast<int>(cp437.size()) <= cells) return cp437;
  return cp437.substr(0, static_cast<size_t>(cells - 1)) + "~";
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The tone file beside a WAVE file: its base name with ".ton", in any case.
std::optional<fs::path> findToneFile(const fs::path& dir, const std::string& stem) {
  const std::string want = lowered(stem + ".ton");
  for (const std::string& name : findFiles(dir, "*.TON")) {
    if (lowered(name) == want) return dir / name;
  }
  return std::nullopt;
}

bool readToneFileInto(const fs::path& dir, const std::string& stem, uint8_t* block) {
  std::optional<fs::path> path = findToneFile(dir, stem);
  if (!path) return false;
  std::optional<PcFile> file = PcFile::openForReading(*path);
  if (!file) return false;
  std::array<uint8_t, kToneFileBytes> bytes{};
  size_t got = file->readAt(0, bytes);
  return readToneFile(std::span(bytes).first(got), block);
}

struct Entry {
  ChosenFile file;
  WaveInfo info;
  ImportSizing sizing;
};

class ProgressWindow : public ImportProgress {
 public:
  explicit ProgressWindow(Ui& ui) : ui_(ui) {
    Video& video = ui_.video;
    video.attribute = kWindowAttr;
    video.cursor = at(6, 41);
    video.openWindow(35, 2);
    video.cursor = at(6, 42);
    video.printString(cp437FromUtf8("╣ Progress ╠"));
    video.cursor = at(7, 43);
    video.printString("Writing wave data of:");
  }
  void readingFile(std::string_view name) override {
    Video& video = ui_.video;
    video.attribute = kProgressTextAttr;
    video.cursor = at(7, 64);
    std::string shown = shortened(cp437FromUtf8(name), kNameCells);
    shown.resize(kNameCells, ' ');
    video.printString(shown);
    ui_.present();
  }
  void writingToneData() {
    Video& video = ui_.video;
    video.attribute = kProgressTextAttr;
    video.cursor = at(7, 43);
    video.printString("Writing tone data...             ");
    ui_.present();
  }
  void close() { ui_.video.closeWindow(); }

 private:
  Ui& ui_;
};

class WaveImport {
 public:
  explicit WaveImport(App& app)
      : app_(app), ui_(app.ui()), video_(app.ui().video), drive_(*app.drives().active().volume),
        mainSlot_(app.drives().active().selectedTone) {}
  void run();

 private:
  enum class Outcome { Create, Ended };
  bool chooseBank();
  Outcome pickFiles();
  void openListWindow();
  void endWithMessage(int message) {
    video_.closeWindow();
    showMessage(message);
  }
  void showMessage(int message) {
    video_.attribute = 0x0F;
    ui_.showMessage(message);
  }
  void showText(std::string_view text) {
    video_.attribute = 0x0F;
    ui_.showStatusText(text);
  }
  void makeTones();
  void writeSamples();

  App& app_;
  Ui& ui_;
  Video& video_;
  Volume& drive_;
  int mainSlot_;
  int bank_ = 0;
  int firstUnit_ = 0;
  int freeSlots_ = 0;
  std::optional<ImportBudget> budget_;
  std::vector<Entry> entries_;
  std::vector<StreamedTone> stream_;
  // The areas as they were before the tones were made, to put back when
  // the writing is cancelled: reading them from a drive that is not ready
  // could fail and leave tones whose samples were never written.
  std::array<uint8_t, kToneAreaBytes> savedToneArea_{};
  std::array<uint8_t, kSectorBytes> savedDirectory_{};
};

void WaveImport::run() {
  if (!chooseBank()) return;
  if (pickFiles() != Outcome::Create) return;
  makeTones();
  writeSamples();
}

bool WaveImport::chooseBank() {
  showMessage(24);
  app_.countUnits();
  const MemoryCount count = drive_.memoryCount();
  freeSlots_ = 0;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    freeSlots_ += drive_.toneBlock(slot)[tone::kBank] == tone::kFreeBank;
  }
  if (count.freeA == 0) {
    bank_ = 1;
  } else if (count.freeB == 0) {
    bank_ = 0;
  } else {
    uint16_t answer = runChoiceDialog(ui_, Choice::RamAorB);
    if (answer == kCancelled) {
      showMessage(1);
      return false;
    }
    bank_ = answer == 1 ? 0 : 1;
  }
  int freeUnits = bank_ == 0 ? count.freeA : count.freeB;
  firstUnit_ = bank_ == 0 ? count.usedA : count.usedB;
  budget_.emplace(uint64_t{kPcmUnitBytes} * static_cast<uint64_t>(freeUnits));
  return true;
}

void WaveImport::openListWindow() {
  video_.attribute = kWindowAttr;
  video_.cursor = at(3, 17);
  video_.openWindow(57, 17);
  auto line = [&](int row, const char* text) {
    video_.cursor = at(row, 18);
    video_.printString(cp437FromUtf8(text));
  };
  line(3, "═════════════╤════╤═════════╦═════════════╤════╤═════════");
  line(4, "Sample name  │Bits│Size in b║Sample name  │Bits│Size in b");
  for (int row = 5; row <= 20; ++row) {
    line(row, "             │    │         ║             │    │         ");
  }
  line(21, "═════════════╧════╧═════════╩═════════════╧════╧═════════");
}

WaveImport::Outcome WaveImport::pickFiles() {
  openListWindow();
  showMessage(20);
  entries_.reserve(kMaxEntries);
  bool roomUsedUp = false;
  for (;;) {
    video_.cursor = at(5, 1);
    std::optional<ChosenFile> chosen = chooseFile(ui_, app_.home(), masks::kWaves);
    if (!chosen) {
      endWithMessage(1);
      return Outcome::Ended;
    }
    const int k = static_cast<int>(entries_.size());
    const int row = 5 + k % 16;
    const int col = k < 16 ? 18 : 47;
    video_.attribute = kEntryAttr;
    video_.cursor = at(row, col);
    video_.printString(shortened(cp437FromUtf8(chosen->name), kNameCells));

    std::optional<PcFile> file = PcFile::openForReading(chosen->path);
    if (!file) {
      endWithMessage(9);
      return Outcome::Ended;
    }
    WaveReadResult read = readWaveInfo(*file);
    file.reset();
    if (auto* error = std::get_if<WaveError>(&read)) {
      video_.closeWindow();
      if (error->kind == WaveError::Kind::NotRiff || error->kind == WaveError::Kind::NotWave) {
        showMessage(13);
      } else {
        showText(error->message);
      }
      return Outcome::Ended;
    }
    Entry entry{*chosen, std::get<WaveInfo>(read), {}};
    entry.sizing = sizeForImport(entry.info);
    if (entry.sizing.size == 0) {
      video_.closeWindow();
      showText("Wave file holds no samples!");
      return Outcome::Ended;
    }
    video_.attribute = kEntryAttr;
    video_.cursor = at(row, col + 19);
    video_.printNumber(static_cast<uint32_t>(std::min<uint64_t>(entry.sizing.fileSize, 99999999)),
                       8);
    video_.cursor = at(row, col + 15);
    video_.printNumber(entry.info.bitsPerSample, 2);

    if (!budget_->fits(entry.sizing.size)) {
      if (runChoiceDialog(ui_, Choice::CutOrCancelWave) != 1) {
        endWithMessage(3);
        return Outcome::Ended;
      }
      std::optional<uint64_t> cut = budget_->cutSize();
      if (!cut) {
        // Not one sample of this file fits beside the earlier ones.
        endWithMessage(11);
        return Outcome::Ended;
      }
      entry.sizing.cutTo(*cut);
      showMessage(16);
      roomUsedUp = true;
    }
    budget_->add(entry.sizing.size);
    entries_.push_back(std::move(entry));

    if (roomUsedUp || static_cast<int>(entries_.size()) >= freeSlots_) return Outcome::Create;
    uint16_t answer = runChoiceDialog(ui_, Choice::NextOrCreate);
    if (answer == kCancelled) {
      endWithMessage(1);
      return Outcome::Ended;
    }
    if (answer == 2) return Outcome::Create;
  }
}

void WaveImport::makeTones() {
  const fs::path dir = workingDirectory(app_.home(), masks::kWaves);
  const int unitCount = budget_->unitCount();
  const int mainSlot = mainSlot_;
  savedToneArea_ = drive_.toneAreaBuffer;
  savedDirectory_ = drive_.directoryBuffer;
  uint32_t next = 0;
  stream_.reserve(entries_.size());
  for (size_t k = 0; k < entries_.size(); ++k) {
    const Entry& entry = entries_[k];
    int slot = mainSlot;
    if (k > 0) {
      // There are at least as many free slots as entries.
      slot = 0;
      while (slot < kToneSlots - 1 && drive_.toneBlock(slot)[tone::kBank] != tone::kFreeBank)
        ++slot;
    }
    uint8_t* block = drive_.toneBlock(slot);
    const std::string stem = entry.file.name.substr(0, entry.file.name.find('.'));
    ImportedTone made;
    made.slot = slot;
    made.name = cp437FromUtf8(stem);
    made.mainSlot = mainSlot;
    made.rateCode = rateCodeFor(entry.info.sampleRate);
    made.bank = bank_;
    made.firstUnit = firstUnit_;
    made.unitCount = unitCount;
    made.start = next;
    made.samples = static_cast<uint32_t>(entry.sizing.size / 2);
    made.loopStart = entry.sizing.loopStart;
    made.fromToneFile = readToneFileInto(dir, stem, block);
    fillImportedBlock(block, made);
    syncDirectoryEntry(drive_, slot);
    next = made.start + made.samples + 1;
    std::optional<uint32_t> forwardLoop;
    if (block[tone::kLoopMode] == 0)
      forwardLoop = readSampleAddress(block, tone::kLoop) - made.start;
    stream_.push_back({entry.file.path, entry.file.name, entry.info, made.samples, forwardLoop});
  }
  video_.closeWindow();
}

void WaveImport::writeSamples() {
  showMessage(16);
  ProgressWindow progress(ui_);
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  StreamResult result = writeImportStream(drive_, stream_, bank_, firstUnit_, budget_->unitCount(),
                                          packed, pcm, progress);
  if (result == StreamResult::Cancelled) {
    progress.close();
    drive_.toneAreaBuffer = savedToneArea_;
    drive_.directoryBuffer = savedDirectory_;
    showMessage(3);
    return;
  }
  progress.writingToneData();
  SectorOutcome written = drive_.writeToneAreas();
  if (!written.done()) drive_.readToneAreas();
  progress.close();
  if (written.done()) {
    showMessage(1);
  } else {
    app_.showWriteFailure(written);
  }
}

}  // namespace

void App::insertWaves() {
  if (requireSoundDisk() == kCancelled) return;
  ui_.video.attribute = 0x0F;
  ui_.showMessage(15);
  if (drives_.active().selectedBlock()[tone::kBank] != tone::kFreeBank) return;
  WaveImport(*this).run();
  refreshToneLists();
  countUnits();
  showFreeMemory();
}

}  // namespace tonarc
