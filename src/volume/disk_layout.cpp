#include "volume/disk_layout.h"

namespace tonarc {

ModelKind modelFromName(std::string_view n) {
  if (n.substr(0, 4) == "W-30") return ModelKind::W30;
  if (n.substr(0, 4) == "S550" || n.substr(0, 4) == "S500") return ModelKind::S550;
  if (n.substr(0, 4) == "S330") return ModelKind::S330;
  if (n.substr(0, 4) == "S-50") return ModelKind::S50;
  if (n.substr(0, 4) == "S-10") return ModelKind::S10;
  return ModelKind::OtherModel;
}

DiskType diskTypeFromBytes(std::string_view four) {
  four = four.substr(0, 4);
  if (four == "Soun") return DiskType::SoundAndSong;
  if (four == " Son") return DiskType::SongOnly;
  if (four == "Syst") return DiskType::SystemDisk;
  return DiskType::OtherType;
}

std::string_view diskTypeText(DiskType type) {
  switch (type) {
    case DiskType::SoundAndSong: return "Sound&Song disk";
    case DiskType::SongOnly: return "Song disk";
    case DiskType::SystemDisk: return "System disk";
    case DiskType::OtherType: break;
  }
  return "Unknown";
}

Chs chsOfSector(int logicalSector) { return chsOfLogicalSector(logicalSector); }

}  // namespace tonarc
