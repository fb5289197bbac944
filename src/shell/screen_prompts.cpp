#include "shell/screen_prompts.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/cp437.h"
#include "ui/dialogs.h"

namespace tonarc {

Answer ScreenPrompts::askInsertDisk(const Volume& volume) {
  const int error = floppyError(volume);
  if (error == ENOENT || error == ENODEV || error == ENXIO) {
    // No disk can be put into a drive that is not there.
    constexpr std::string_view kStart = "No such device ";
    constexpr std::string_view kEnd = "! Connect the drive and press [Retry]";
    const size_t room = static_cast<size_t>(ui_.statusCells()) - kStart.size() - kEnd.size();
    return ask(ui_, Choice::RetryOrCancelDisk,
               std::string(kStart) + fitToCells(cp437FromUtf8(volume.source().name()), room) +
                   std::string(kEnd));
  }
  return ask(ui_, Choice::RetryOrCancelDisk);
}

Answer ScreenPrompts::askBadSector(const Volume& volume, int sector) {
  if (int error = floppyError(volume); error != 0) {
    return ask(ui_, Choice::RetryOrIgnore,
               std::string(messageText(Message::BadSector)) + " sector " + std::to_string(sector) +
                   ": " + std::strerror(error));
  }
  return ask(ui_, Choice::RetryOrIgnore);
}

Answer ScreenPrompts::askWriteProtected(const Volume&) {
  return ask(ui_, Choice::RetryOrCancelProtect);
}

void ScreenPrompts::showDriveStatus(const Volume& volume, DriveStatusText text) {
  if (text == DriveStatusText::Error) failed_ = &volume;
  const Panel* panel = panels_.showing(volume);
  if (panel == nullptr) return;
  show(*panel, text);
}

void ScreenPrompts::showWriteFailure(const SectorOutcome& outcome) {
  ui_.showStatus("Error! " + outcome.describe(), Colour::Error);
  // A read after the failed write (the catalogue read back) showed
  // "All Right!" in its place.
  Panel* failed = failedPanel();
  writeFailedOn_ = failed != nullptr ? failed : &panels_.active();
  show(*writeFailedOn_, DriveStatusText::Error);
}

Panel* ScreenPrompts::failedPanel() {
  for (Panel* panel : {&panels_.drive1(), &panels_.drive2()}) {
    if (failed_ != nullptr && panel->volume.get() == failed_) return panel;
  }
  return nullptr;
}

void ScreenPrompts::show(const Panel& panel, DriveStatusText text) {
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  video.print(panel.statusPosition, driveStatusText(text),
              text == DriveStatusText::Error ? Colour::DriveError : Colour::Bright);
  video.cursor = saved;
  video.setColour(Colour::Bright);
  // The indicator is the only sign of a long transfer, so it shows at once.
  ui_.present();
}

}  // namespace tonarc
