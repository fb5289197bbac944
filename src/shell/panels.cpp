#include "shell/panels.h"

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

}  // namespace tonarc
