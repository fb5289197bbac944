// Space: the selected tone heard at its original key, in the background;
// the next key stops it.

#include "shell/commands.h"

namespace tonarc {

Reactions playSelected(CommandContext& context) {
  Panel& drive = context.drives.active();
  if (!drive.holdsSoundDisk()) return {};
  audition(context, toneAudition(*drive.volume, drive.selectedTone));
  return {};
}

}  // namespace tonarc
