#pragma once
// The commands of the main screen's key table, each in a file of its own.

#include "shell/command.h"

namespace tonarc {

Reactions editTone(CommandContext& context);          // Enter
Reactions switchDrive(CommandContext& context);       // Tab
Reactions dumpSampleMemory(CommandContext& context);  // Z
Reactions showPatchView(CommandContext& context);     // S
Reactions selectSource(CommandContext& context);      // D
Reactions showAboutPage(CommandContext& context);     // A
Reactions formatBlankDisk(CommandContext& context);   // F
Reactions transferImage(CommandContext& context);     // I
Reactions editMemo(CommandContext& context);          // M
Reactions putToneToPc(CommandContext& context);       // P
Reactions copyTone(CommandContext& context);          // C
Reactions convertSong(CommandContext& context);       // G
Reactions deleteTone(CommandContext& context);        // Del
Reactions insertWaves(CommandContext& context);       // Ins
Reactions selectionUp(CommandContext& context);       // the arrow keys
Reactions selectionDown(CommandContext& context);
Reactions selectionLeft(CommandContext& context);
Reactions selectionRight(CommandContext& context);
Reactions quitDialog(CommandContext& context);  // Esc
Reactions playSelected(CommandContext& context);  // Space

// The patch view's own, on the ActiveDrive's selected patch; what they say
// is for the view's status line.
StatusLine putPatchToPc(CommandContext& context);  // P
StatusLine insertPatch(CommandContext& context);   // Ins

}  // namespace tonarc
