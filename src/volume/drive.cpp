#include "volume/drive.h"


namespace tonarc {

Drives::Drives() : active_(&drive1_) {
  drive1_.statusPosition = (6 << 8) + 24;
  drive2_.statusPosition = (13 << 8) + 24;
  transfer_.sourceKind = SourceKind::Floppy;
  transfer_.isTransfer = true;
}

}  // namespace tonarc
