#include "shell/panels.h"

#include "terminal/cp437.h"
#include "ui/video.h"

namespace tonarc {

Panels::Panels() : active_(&drive1_) {
  drive1_.statusPosition = at(6, 24);
  drive2_.statusPosition = at(13, 24);
}

Panel* Panels::showing(const Volume& volume) {
  for (Panel* panel : {&drive1_, &drive2_}) {
    if (panel->volume.get() == &volume) return panel;
  }
  return nullptr;
}

std::string whyNoSoundDisk(const Panel& panel) {
  if (panel.holdsSoundDisk()) return {};
  if (!panel.volume) return "No disk: choose this drive's source with D first!";
  const std::string what = panel.sourceKind() == SourceKind::Floppy
                               ? std::string("The diskette")
                               : cp437FromUtf8(panel.imageName);
  if (!panel.foreign.empty()) return what + " is " + panel.foreign + ": it holds no tones!";
  return what + " holds no W-30 or S-550 tones!";
}

}  // namespace tonarc
