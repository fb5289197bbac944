#pragma once
// The tone record's operations, which live with the record in the volume
// layer, by the names the full-screen program still calls them.

#include "volume/tone_fields.h"
#include "volume/tone_record.h"
#include "volume/volume.h"

namespace tonarc {

inline void syncDirectoryEntry(Volume& volume, int slot) { volume.syncDirectoryEntry(slot); }
inline void resetToFreeSlot(Volume& volume, int slot) { volume.resetToFreeSlot(slot); }

}  // namespace tonarc
