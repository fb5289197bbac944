// Ins: sound files from WAVES become one main tone and its subtones in the
// first free units of bank A or B, with a tone file's parameters where one
// lies beside a sound file.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "audio/file_sound.h"
#include "terminal/cp437.h"
#include "shell/commands.h"
#include "tones/import.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

constexpr int kNameCells = 12;

class ProgressWindow {
 public:
  explicit ProgressWindow(Ui& ui) : ui_(ui) {
    Video& video = ui_.video;
    video.openWindow(at(6, 41), 35, 2, Colour::Quiet);
    video.frameTitle(at(6, 42), "Progress");
    video.print(at(7, 43), "Writing wave data of:", Colour::Quiet);
  }
  void readingFile(std::string_view name) {
    std::string shown = fitToCells(cp437FromUtf8(name), kNameCells, Shortening::KeepBothEnds);
    shown.resize(kNameCells, ' ');
    ui_.video.print(at(7, 64), shown, Colour::Progress);
    ui_.present();
  }
  void writingToneData() {
    ui_.video.print(at(7, 43), "Writing tone data...             ", Colour::Progress);
    ui_.present();
  }
  void close() { ui_.video.closeWindow(); }

 private:
  Ui& ui_;
};

// Seconds of `samples` at `rate`, as the status line says them: "2.4 s".
std::string secondsText(uint64_t samples, uint32_t rate) {
  const double seconds = rate == 0 ? 0.0 : static_cast<double>(samples) / rate;
  char text[32];
  std::snprintf(text, sizeof text, seconds < 1.0 ? "%.2f s" : "%.1f s", seconds);
  return text;
}

// A file's name and what is said of it, within the status line: as much of
// the name as leaves room for the rest.
std::string aboutFile(const std::filesystem::path& file, std::string_view rest) {
  const size_t room = kScreenCols - 1 > rest.size() ? kScreenCols - 1 - rest.size() : 0;
  return fitToCells(cp437FromUtf8(file.filename().string()), room, Shortening::KeepBothEnds) +
         std::string(rest);
}

// Space in the chooser: the sound file heard as it is, before it is taken.
class HeardFile final : public FilePreview {
 public:
  explicit HeardFile(CommandContext& context) : context_(context) {}
  void preview(const std::filesystem::path& file) override {
    auto opened = SoundFile::open(file);
    if (auto* error = std::get_if<SoundError>(&opened)) {
      context_.ui.showStatus(aboutFile(file, ": " + cp437FromUtf8(error->message)), Colour::Error);
      return;
    }
    audition(context_, std::make_unique<FileSound>(std::move(std::get<SoundFile>(opened))));
  }
  bool stop() override { return context_.audition.stop(); }

 private:
  CommandContext& context_;
};

// The import's questions as the dialogs and the file chooser, the files
// chosen in a list window, and the writing in a progress window.
class ScreenImport : public ImportQuestions {
 public:
  ScreenImport(Ui& ui, const std::filesystem::path& home, FilePreview& preview)
      : ui_(ui), video_(ui.video), home_(home), preview_(preview) {}

  BankChoice chooseBank(const MemoryCount&) override {
    const Answer answer = ask(ui_, Choice::RamAorB);
    if (answer == Answer::Escape) return BankChoice::Cancel;
    return answer == Answer::Left ? BankChoice::A : BankChoice::B;
  }

  std::optional<std::filesystem::path> chooseFile(int index) override {
    if (!listOpen_) openListWindow();
    video_.cursor = at(5, 1);
    // WAVES is read once per command, however many files are taken; the
    // tone files beside them come from the same reading.
    if (!waves_)
      waves_ = listFiles(folders_.of(workingDirectory(home_, masks::kWaves)), masks::kWaves);
    std::optional<ChosenFile> chosen = tonarc::chooseFile(ui_, *waves_, {}, lastPick_, &preview_);
    if (!chosen) return std::nullopt;
    lastPick_ = chosen->name;
    showListName(index, chosen->name);
    return chosen->path;
  }

  RateChoice chooseRate(const std::filesystem::path& file, const SoundInfo& info) override {
    showQuestion(aboutFile(file, ": " + std::to_string(info.sampleRate) +
                                 " Hz - resample it to a tone's rate, or keep its samples?"));
    switch (runChoiceDialog(ui_, Choice::ResampleOrKeep)) {
      case 1:
        return RateChoice::To30k;
      case 2:
        return RateChoice::To15k;
      case 3:
        return RateChoice::Keep;
    }
    return RateChoice::Cancel;
  }

  ChannelChoice chooseChannels(const std::filesystem::path& file, const SoundInfo& info) override {
    showQuestion(aboutFile(file, ": " + std::to_string(info.channels) +
                                 " channels - take the first one, or a mix of all?"));
    switch (ask(ui_, Choice::FirstOrMix)) {
      case Answer::Left:
        return ChannelChoice::First;
      case Answer::Right:
        return ChannelChoice::Mix;
      case Answer::Escape:
        break;
    }
    return ChannelChoice::Cancel;
  }

  void fileSized(int index, const ImportEntry& entry) override {
    video_.printNumber(at(rowOf(index), colOf(index) + 19),
                       static_cast<uint32_t>(std::min<uint64_t>(entry.sizing.fileSize, 99999999)),
                       8, Colour::Field);
    const uint16_t bits = at(rowOf(index), colOf(index) + 15);
    // A codec without a depth of its own (Vorbis, MP3) shows none.
    if (entry.info.bitsPerSample == 0) {
      video_.print(bits, "  ", Colour::Field);
    } else {
      video_.printNumber(bits, entry.info.bitsPerSample, 2, Colour::Field);
    }
  }

  CutChoice askCut(const ImportEntry& entry, uint64_t bytesThatFit) override {
    std::string text(messageText(Message::FileTooBig));
    const uint32_t rate = entry.sizing.rate;
    if (bytesThatFit == 0) {
      text += " Nothing of it fits.";
    } else {
      text += " Cut keeps " + secondsText(bytesThatFit / 2, rate) + " of " +
              secondsText(entry.sizing.size / 2, rate) + ".";
    }
    showQuestion(text);
    return ask(ui_, Choice::CutOrCancelSound) == Answer::Left ? CutChoice::Cut : CutChoice::Cancel;
  }
  void fileCut(int, const ImportEntry&) override { showMessage(Message::WritingSounds); }

  NextChoice askNextOrCreate(int) override {
    const Answer answer = ask(ui_, Choice::NextOrCreate);
    if (answer == Answer::Escape) return NextChoice::Cancel;
    return answer == Answer::Right ? NextChoice::Create : NextChoice::Next;
  }

  // Which file is left out and why; Go on leaves its row in the list empty.
  BadFileChoice askBadFile(const ImportFileProblem& problem) override {
    // Asked with its own text, which gives the line back once answered.
    const std::string question =
        aboutFile(problem.file.path, " left out: " + problem.reason() + ". Go on?");
    if (ask(ui_, Choice::GoOnOrStop, question) != Answer::Left) return BadFileChoice::Stop;
    clearListRow(lastIndex_);
    return BadFileChoice::Skip;
  }

  void writingSamples() override {
    closeList();
    showMessage(Message::WritingSounds);
    progress_.emplace(ui_);
  }
  void readingFile(std::string_view name) override { progress_->readingFile(name); }
  void writingCatalogue() override { progress_->writingToneData(); }

  // The folders read for this command, for the tone files beside the sound files.
  FolderScans& folders() { return folders_; }

  // What the import came to, on the status line, with its windows closed.
  void finish(const ImportReport& report, ScreenPrompts& prompts) {
    using Status = ImportReport::Status;
    closeList();
    if (progress_) progress_->close();
    switch (report.status) {
      case Status::Imported:
        return report.skipped.empty() ? showMessage(Message::KeyHint) : showLeftOut(report);
      case Status::NotSoundDisk:
      case Status::SlotNotFree:
        return;
      case Status::Cancelled:
        return showMessage(report.cancelledAt == ImportQuestion::Cut ? Message::UserAbort
                                                                     : Message::KeyHint);
      case Status::MemoryFull:
        return showMessage(Message::MemoryFull);
      case Status::BadFile:
        return showText(aboutFile(report.badFile->file.path, ": " + report.badFile->reason()));
      case Status::SamplesFailed:
        // Every block not written gives the import up, as Cancel does.
        return showMessage(Message::UserAbort);
      case Status::CatalogueFailed:
        return prompts.showWriteFailure(report.outcome);
    }
  }

 private:
  static int rowOf(int index) { return 5 + index % 16; }
  static int colOf(int index) { return index < 16 ? 18 : 47; }

  void openListWindow() {
    video_.openWindow(at(3, 17), 57, 17, Colour::Quiet);
    auto line = [&](int row, const char* text) {
      video_.print(at(row, 18), cp437FromUtf8(text), Colour::Quiet);
    };
    line(3, "═════════════╤════╤═════════╦═════════════╤════╤═════════");
    line(4, "Sample name  │Bits│Size in b║Sample name  │Bits│Size in b");
    for (int row = 5; row <= 20; ++row) {
      line(row, "             │    │         ║             │    │         ");
    }
    line(21, "═════════════╧════╧═════════╩═════════════╧════╧═════════");
    listOpen_ = true;
    showMessage(Message::SelectWave);
  }
  void showListName(int index, const std::string& name) {
    lastIndex_ = index;
    std::string shown = fitToCells(cp437FromUtf8(name), kNameCells, Shortening::KeepBothEnds);
    shown.resize(kNameCells, ' ');
    video_.print(at(rowOf(index), colOf(index)), shown, Colour::Field);
  }
  void clearListRow(int index) {
    video_.print(at(rowOf(index), colOf(index)), cp437FromUtf8("             │    │         "),
                 Colour::Quiet);
  }
  void closeList() {
    if (listOpen_) video_.closeWindow();
    listOpen_ = false;
  }
  void showLeftOut(const ImportReport& report) {
    const size_t made = report.tones.size();
    std::string text = std::to_string(made);
    text += made == 1 ? " tone imported; left out:" : " tones imported; left out:";
    for (const ImportFileProblem& problem : report.skipped) {
      text += ' ';
      text += cp437FromUtf8(problem.file.path.filename().string());
    }
    showText(fitToCells(text, kScreenCols - 1));
  }
  void showMessage(Message message) { ui_.say(message); }
  void showText(std::string_view text) { ui_.say(text); }
  // A question of the import: it says nothing once the import is over.
  void showQuestion(std::string_view text) {
    ui_.say(text);
    ui_.setStatusTransient(true);
  }

  Ui& ui_;
  Video& video_;
  const std::filesystem::path& home_;
  FilePreview& preview_;
  bool listOpen_ = false;
  int lastIndex_ = 0;
  std::optional<ProgressWindow> progress_;
  FolderScans folders_;
  std::optional<FileList> waves_;
  std::string lastPick_;  // the file the last pick took, where the next starts
};

}  // namespace

Reactions insertWaves(CommandContext& context) {
  if (context.screen.requireSoundDisk() == kCancelled) {
    return StatusLine::fitted(whyNoSoundDisk(context.drives.active()), Colour::Error);
  }
  Ui& ui = context.ui;
  ui.say(Message::ToneNotFree);
  Panel& drive = context.drives.active();
  if (!isFreeSlot(drive.selectedRecord())) {
    // The bar goes to the first free slot, so that Ins again takes it.
    for (int slot = 0; slot < kToneSlots; ++slot) {
      if (!isFreeSlot(drive.volume->tone(slot))) continue;
      drive.selectedTone = slot;
      return {Reaction::SelectionNumber,
              StatusLine::text("Tone is not free!!! The bar is on " + std::to_string(slot + 1) +
                               ", the first free slot: Ins takes it.")};
    }
    return StatusLine::text("Tone is not free!!! No slot of this disk is free.");
  }
  ui.showMessage(Message::SelectBank);
  HeardFile heard(context);
  ScreenImport screen(ui, context.home, heard);
  ImportReport report =
      importWaveFiles(*drive.volume, drive.selectedTone, screen, screen.folders());
  // What came of it is said before the lists are read again, which the drive
  // shows as it reads; the free memory is counted from the directory as read.
  screen.finish(report, context.prompts);
  context.screen.refreshToneLists();
  return Reaction::Memory;
}

}  // namespace tonarc
