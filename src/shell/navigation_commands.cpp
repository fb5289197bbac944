// Tab and the arrow keys: the drive the keys work on, and the bar on its
// tone list.

#include "shell/commands.h"

namespace tonarc {

namespace {

Reactions moveSelection(CommandContext& context, bool canMove, int delta) {
  Panel& drive = context.drives.active();
  if (drive.sourceKind() == SourceKind::NoSource) return {};
  if (canMove) drive.selectedTone += delta;
  return Reaction::SelectionNumber;
}

}  // namespace

Reactions switchDrive(CommandContext& context) {
  context.screen.switchDrive();
  return {};
}

Reactions selectionUp(CommandContext& context) {
  return moveSelection(context, context.drives.active().selectedTone > 0, -1);
}

Reactions selectionDown(CommandContext& context) {
  return moveSelection(context, context.drives.active().selectedTone < 31, 1);
}

Reactions selectionLeft(CommandContext& context) {
  return moveSelection(context, context.drives.active().selectedTone >= 16, -16);
}

Reactions selectionRight(CommandContext& context) {
  return moveSelection(context, context.drives.active().selectedTone <= 15, 16);
}

}  // namespace tonarc
