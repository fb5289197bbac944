// Ins: WAVE files from WAVES become one main tone and its subtones in the
// first free units of bank A or B, with a tone file's parameters where one
// lies beside a WAVE file.

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "shell/app.h"
#include "tones/import.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {

constexpr uint8_t kWindowAttr = 0x19, kEntryAttr = 0x1B, kProgressTextAttr = 0x1F;
constexpr int kNameCells = 12;

class ProgressWindow {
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
  void readingFile(std::string_view name) {
    Video& video = ui_.video;
    video.attribute = kProgressTextAttr;
    video.cursor = at(7, 64);
    std::string shown = fitToCells(cp437FromUtf8(name), kNameCells);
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

// The import's questions as the dialogs and the file chooser, the files
// chosen in a list window, and the writing in a progress window.
class ScreenImport : public ImportQuestions {
 public:
  ScreenImport(Ui& ui, const std::filesystem::path& home)
      : ui_(ui), video_(ui.video), home_(home) {}

  BankChoice chooseBank(const MemoryCount&) override {
    uint16_t answer = runChoiceDialog(ui_, Choice::RamAorB);
    if (answer == kCancelled) return BankChoice::Cancel;
    return answer == 1 ? BankChoice::A : BankChoice::B;
  }

  std::optional<std::filesystem::path> chooseFile(int index) override {
    if (!listOpen_) openListWindow();
    video_.cursor = at(5, 1);
    std::optional<ChosenFile> chosen = tonarc::chooseFile(ui_, home_, masks::kWaves);
    if (!chosen) return std::nullopt;
    video_.attribute = kEntryAttr;
    video_.cursor = at(rowOf(index), colOf(index));
    video_.printString(fitToCells(cp437FromUtf8(chosen->name), kNameCells));
    return chosen->path;
  }

  void fileSized(int index, const ImportEntry& entry) override {
    video_.attribute = kEntryAttr;
    video_.cursor = at(rowOf(index), colOf(index) + 19);
    video_.printNumber(static_cast<uint32_t>(std::min<uint64_t>(entry.sizing.fileSize, 99999999)),
                       8);
    video_.cursor = at(rowOf(index), colOf(index) + 15);
    video_.printNumber(entry.info.bitsPerSample, 2);
  }

  CutChoice askCut(const ImportEntry&, uint64_t) override {
    return runChoiceDialog(ui_, Choice::CutOrCancelWave) == 1 ? CutChoice::Cut : CutChoice::Cancel;
  }
  void fileCut(int, const ImportEntry&) override { showMessage(16); }

  NextChoice askNextOrCreate(int) override {
    uint16_t answer = runChoiceDialog(ui_, Choice::NextOrCreate);
    if (answer == kCancelled) return NextChoice::Cancel;
    return answer == 2 ? NextChoice::Create : NextChoice::Next;
  }
  // A file that cannot be imported ends the import; its message follows.
  BadFileChoice askBadFile(const ImportFileProblem&) override { return BadFileChoice::Stop; }

  void writingSamples() override {
    closeList();
    showMessage(16);
    progress_.emplace(ui_);
  }
  void readingFile(std::string_view name) override { progress_->readingFile(name); }
  void writingCatalogue() override { progress_->writingToneData(); }

  // What the import came to, on the status line, with its windows closed.
  void finish(const ImportReport& report) {
    using Status = ImportReport::Status;
    closeList();
    if (progress_) progress_->close();
    switch (report.status) {
      case Status::Imported:
        return showMessage(1);
      case Status::NotSoundDisk:
      case Status::SlotNotFree:
        return;
      case Status::Cancelled:
        return showMessage(report.cancelledAt == ImportQuestion::Cut ? 3 : 1);
      case Status::MemoryFull:
        return showMessage(11);
      case Status::BadFile:
        return showBadFile(*report.badFile);
      case Status::SamplesFailed:
        // Every block not written gives the import up, as Cancel does.
        return showMessage(3);
      case Status::CatalogueFailed:
        return;  // the caller shows the failure
    }
  }

 private:
  static int rowOf(int index) { return 5 + index % 16; }
  static int colOf(int index) { return index < 16 ? 18 : 47; }

  void openListWindow() {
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
    listOpen_ = true;
    showMessage(20);
  }
  void closeList() {
    if (listOpen_) video_.closeWindow();
    listOpen_ = false;
  }
  void showBadFile(const ImportFileProblem& problem) {
    switch (problem.kind) {
      case ImportFileProblem::Kind::CannotOpen:
        return showMessage(9);
      case ImportFileProblem::Kind::NotWave:
        return showMessage(13);
      case ImportFileProblem::Kind::BadWave:
        return showText(problem.message);
      case ImportFileProblem::Kind::NoSamples:
        return showText("Wave file holds no samples!");
    }
  }
  void showMessage(int message) {
    video_.attribute = 0x0F;
    ui_.showMessage(message);
  }
  void showText(std::string_view text) {
    video_.attribute = 0x0F;
    ui_.showStatusText(text);
  }

  Ui& ui_;
  Video& video_;
  const std::filesystem::path& home_;
  bool listOpen_ = false;
  std::optional<ProgressWindow> progress_;
};

}  // namespace

void App::insertWaves() {
  if (requireSoundDisk() == kCancelled) return;
  ui_.video.attribute = 0x0F;
  ui_.showMessage(15);
  Panel& drive = drives_.active();
  if (!isFreeSlot(toneRecordAt(drive.selectedBlock()))) return;
  ui_.showMessage(24);
  ScreenImport screen(ui_, home_);
  ImportReport report = importWaveFiles(*drive.volume, drive.selectedTone, screen);
  screen.finish(report);
  if (report.status == ImportReport::Status::CatalogueFailed) showWriteFailure(report.outcome);
  refreshToneLists();
  countUnits();
  showFreeMemory();
}

}  // namespace tonarc
