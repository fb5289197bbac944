#include "volume/drive.h"

#include "ui/video.h"

namespace tonarc {

Drives::Drives() : active_(&drive1_) {
  drive1_.statusPosition = at(6, 24);
  drive2_.statusPosition = at(13, 24);
  transfer_.sourceKind = SourceKind::Floppy;
  transfer_.isTransfer = true;
}

}  // namespace tonarc
