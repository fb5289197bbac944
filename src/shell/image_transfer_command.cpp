// I: a whole floppy copied into a disk image file, or an image file written
// onto the floppy.

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "terminal/cp437.h"
#include "media/files.h"
#include "shell/commands.h"
#include "tones/free_name.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "ui/text_entry.h"
#include "volume/image_transfer.h"
#include "volume/open_volume.h"

namespace tonarc {

namespace {

constexpr int kBarCells = 20;
constexpr int kSectorsPerCell = kDiskSectors / kBarCells;  // 72
constexpr uint16_t kBarStart = at(9, 28);
constexpr uint16_t kNameField = at(8, 37);
// As long as a Linux file name may be (NAME_MAX, 255 bytes), less the
// extension and what the hidden name a new file grows under adds.
constexpr int kNameChars = 255 - 4 - 8;
constexpr int kNameCells = 12;  // up to the window's right edge; a longer name scrolls

// Message 22 on the status line and a bar cell turned for every 72 sectors.
class TransferWindowProgress : public TransferProgress {
 public:
  explicit TransferWindowProgress(Ui& ui) : ui_(ui) {}
  int sectorsDone() const { return done_; }
  void sectorCopied(int logicalSector) override {
    ++done_;
    ui_.say(Message::TransferringImage);
    int done = logicalSector + 1;
    if (done % kSectorsPerCell == 0) {
      ui_.video.putCell(static_cast<uint16_t>(kBarStart + done / kSectorsPerCell - 1), 0xB2,
                        Colour::NameWindow);
      ui_.present();
    } else if (logicalSector == 0) {
      ui_.present();
    }
  }

 private:
  Ui& ui_;
  int done_ = 0;
};

struct Ending {
  StatusLine status;
  bool floppyWritten = false;
};

Ending said(Message message) { return {StatusLine::message(message)}; }
Ending said(std::string text) { return {StatusLine::fitted(std::move(text))}; }

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

Ending endingOf(const CopyResult& result) {
  switch (result.end) {
    case CopyEnd::Complete:
      return said(Message::KeyHint);
    case CopyEnd::Abandoned:
      return said(Message::UserAbort);
    case CopyEnd::FileFailed:
    case CopyEnd::DiskFailed:
      break;
  }
  return said(cp437FromUtf8(result.error));
}

const char* panelName(Panels& drives, const Panel& drive) {
  return drives.isDrive2(drive) ? "DRIVE 2" : "DRIVE 1";
}

// The panel that holds this file open as its source, if any.
Panel* panelShowing(Panels& drives, const std::filesystem::path& file) {
  for (Panel* drive : {&drives.drive1(), &drives.drive2()}) {
    if (drive->sourceKind() == SourceKind::Image && drive->volume->source().isFile(file)) {
      return drive;
    }
  }
  return nullptr;
}

Ending floppyToImage(CommandContext& context) {
  Ui& ui = context.ui;
  Panels& drives = context.drives;
  std::string typed =
      textEntry(ui, kNameField, Colour::NameWindow, kNameChars, EntryMode::Line, kNameCells).text;
  if (typed.empty()) return said(Message::UserAbort);
  // A name is one file in D_IMAGES, never a way into another folder.
  if (typed.find('/') != std::string::npos) return said("A file name cannot hold a \"/\"!");

  // The floppy as a volume of its own, which no panel shows: both panels
  // keep their sources and catalogues.
  std::unique_ptr<Volume> floppy = context.openFloppy();
  std::array<uint8_t, kSectorBytes> header{};
  {
    SectorOutcome outcome = floppy->readSectors(1, sectors::kHeader, header);
    if (outcome == SectorOutcome::NotReadyCancelled) return said(Message::UserAbort);
    if (outcome == SectorOutcome::BadSectorEscaped) return said(Message::BadTrackZero);
  }
  // A name that ends in .hfe asks for an HFE image for a floppy emulator;
  // any other gets the extension the disk's model gives, unless it was typed.
  std::string name = utf8FromCp437(typed);
  if (imageFormatFor(name) != ImageFormat::Hfe) {
    const std::string_view extension = imageExtension(header);
    if (!endsWithIgnoringCase(name, extension)) name += std::string(extension);
  }
  const std::filesystem::path images = workingDirectory(context.home, masks::kImages);
  std::filesystem::path target = images / name;
  // Replacing it would leave the panel reading a file that is gone.
  if (Panel* panel = panelShowing(drives, target)) {
    return said(cp437FromUtf8(name) + " is shown in " + panelName(drives, *panel) +
                " and cannot be replaced!");
  }
  if (nameTaken(target)) {
    switch (context.askOverwrite(target)) {
      case OverwriteChoice::Replace:
        break;
      case OverwriteChoice::Keep:
        return said(Message::UserAbort);
      case OverwriteChoice::NewName: {
        const std::string extension = target.extension().string();
        std::optional<std::string> other =
            freeNumberedName(images, target.stem().string(), {extension});
        if (!other) return said(cp437FromUtf8(name + ": " + noFreeNameReason()));
        target = images / (*other + extension);
        break;
      }
    }
  }

  TransferWindowProgress progress(ui);
  CopyResult result = copyFloppyToImage(*floppy, target, progress);
  if (result.end != CopyEnd::Complete) return endingOf(result);
  std::string wrote = "Wrote " + context.shownPath(target);
  if (result.zeroSectors > 0) {
    wrote += "; " + std::to_string(result.zeroSectors) + " unreadable sectors written as zeros";
  }
  return said(wrote);
}

// A raw image file that is not a whole disk: a longer one is refused, a
// shorter one goes with zeros past its end once the user says so. An HFE
// image has its own size.
std::optional<Ending> checkImageSize(CommandContext& context, const Volume& image,
                                     const std::string& name) {
  const auto* raw = dynamic_cast<const ImageFile*>(&image.source());
  if (raw == nullptr) return std::nullopt;
  const uint64_t size = raw->size();
  if (size == kDiskBytes) return std::nullopt;
  const std::string shownName = fitToCells(cp437FromUtf8(name), 24);
  const std::string bytes = groupedNumber(size);
  if (size > kDiskBytes) {
    return said(shownName + " is " + bytes + " bytes, more than a disk's " +
                groupedNumber(kDiskBytes) + ": not written!");
  }
  const std::string question = shownName + " is " + bytes + " of " + groupedNumber(kDiskBytes) +
                               " bytes: write zeros for the rest?";
  if (ask(context.ui, Choice::CancelOrWrite, question) != Answer::Right) {
    return said(Message::UserAbort);
  }
  return std::nullopt;
}

Ending imageToFloppy(CommandContext& context) {
  Ui& ui = context.ui;
  Panels& drives = context.drives;
  Video& video = ui.video;
  video.cursor = at(6, 21);
  auto chosen = chooseFile(ui, context.home, masks::kImages);
  if (!chosen) return said(Message::UserAbort);
  video.print(kNameField, fitToCells(cp437FromUtf8(chosen->name), kNameCells), Colour::NameWindow);

  // A file a panel shows is already open and locked by us: read it there.
  std::unique_ptr<Volume> opened;
  Volume* source = nullptr;
  if (Panel* panel = panelShowing(drives, chosen->path)) {
    source = panel->volume.get();
  } else {
    auto result = openImageFile(chosen->path, context.fileOps);
    if (auto* error = std::get_if<std::string>(&result)) return said(cp437FromUtf8(*error));
    opened = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(result)),
                                      context.prompts);
    source = opened.get();
  }
  if (std::optional<Ending> refused = checkImageSize(context, *source, chosen->name)) {
    return *refused;
  }

  TransferWindowProgress progress(ui);
  std::unique_ptr<Volume> floppy = context.openFloppy();
  const CopyResult result = copyImageToFloppy(*source, *floppy, progress);
  // Said as Roland>>PC says what it wrote.
  Ending ending = result.end == CopyEnd::Complete
                      ? said(cp437FromUtf8("Wrote " + chosen->name + " to the diskette"))
                      : endingOf(result);
  ending.floppyWritten = progress.sectorsDone() > 0;
  return ending;
}

}  // namespace

Reactions transferImage(CommandContext& context) {
  Ui& ui = context.ui;
  Video& video = ui.video;
  context.screen.lightLamp(Lamp::DiskImage);
  const Answer choice = ask(ui, Choice::RolandOrPc);
  if (choice == Answer::Escape) {
    return {Reaction::ToneLamp, StatusLine::message(Message::UserAbort)};
  }
  bool toPc = choice == Answer::Left;

  video.openWindow(at(7, 26), 22, 2, Colour::NameWindow, toPc ? "Roland>>PC" : "PC>>Roland");
  video.print(at(8, 28), "Filename:", Colour::NameWindow);
  video.repeatChar(kBarStart, 0xFE, kBarCells, Colour::NameWindow);

  Ending ending = toPc ? floppyToImage(context) : imageToFloppy(context);

  video.closeWindow();
  return {(ending.floppyWritten ? Reaction::Floppy : Reaction::None) | Reaction::ToneLamp,
          std::move(ending.status)};
}

}  // namespace tonarc
