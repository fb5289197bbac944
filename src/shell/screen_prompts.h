#pragma once
// The sector layer's questions, asked with the status-line dialogs, and its
// indicator, written into the Status field of the panel that shows the
// volume. A volume no panel shows (the floppy during an image transfer) has
// no indicator. Where the floppy device gave a reason, the question says it.
// It also keeps which drive a command's write failed on, so that its Status
// field says so to the end of the command.

#include "media/diskette.h"
#include "shell/panels.h"
#include "ui/ui.h"
#include "volume/volume.h"

namespace tonarc {

class ScreenPrompts : public SectorPrompts {
 public:
  ScreenPrompts(Ui& ui, Panels& panels, Diskette& diskette)
      : ui_(ui), panels_(panels), diskette_(diskette) {}

  Answer askInsertDisk(const Volume& volume) override;
  Answer askBadSector(const Volume& volume, int sector) override;
  Answer askWriteProtected(const Volume&) override;
  void showDriveStatus(const Volume& volume, DriveStatusText text) override;

  // "Error!" and what went wrong on the status line, after a write that did
  // not reach the disk; the Status field of the drive that failed says
  // "Error!!!" too, whatever a read after it showed.
  void showWriteFailure(const SectorOutcome& outcome);

  // Before each command: no transfer of it has failed yet.
  void forgetFailure() {
    failed_ = nullptr;
    writeFailedOn_ = nullptr;
  }
  // At the end of a command: a drive whose write failed says so, whatever
  // the command read from it afterwards.
  void repeatWriteFailure() {
    if (writeFailedOn_ != nullptr) show(*writeFailedOn_, DriveStatusText::Error);
  }

 private:
  // The panel whose volume last showed "Error!!!" in this command, if a
  // panel still shows it.
  Panel* failedPanel();
  void show(const Panel& panel, DriveStatusText text);
  // The errno behind the floppy's last failure, 0 for an image or none.
  int floppyError(const Volume& volume) const {
    return volume.isFloppy() ? diskette_.lastError() : 0;
  }

  Ui& ui_;
  Panels& panels_;
  Diskette& diskette_;
  const Volume* failed_ = nullptr;  // only compared, never followed
  Panel* writeFailedOn_ = nullptr;  // the drive of this command's failed write
};

}  // namespace tonarc
