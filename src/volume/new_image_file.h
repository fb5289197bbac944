#pragma once
// A new image file made a cylinder at a time, as a copy or a conversion
// reads its source: raw sectors, or HFE for a name ending in .hfe. It is a
// SafeFile, so it takes its name only at commit(), once whole. Its writeback
// starts while it grows, so that the flush at commit() has little left to
// wait for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"
#include "media/safe_file.h"
#include "volume/open_volume.h"

namespace tonarc {

constexpr size_t kCylinderBytes = size_t{geometry::kHeads} * geometry::kSectorsPerTrack * kSectorBytes;

class NewImageFile {
 public:
  // On failure the OS's reason.
  static std::variant<NewImageFile, std::string> create(const std::filesystem::path& target,
                                                        FileOps& ops = systemFileOps());

  // The next cylinder's 18 sectors (side 0's nine first), cylinders in order
  // from 0; false once a write failed, error() saying why.
  bool write(std::span<const uint8_t, kCylinderBytes> cylinder);
  const std::string& error() const { return file_.error(); }

  // Names the file once all 80 cylinders are in; as SafeFile::commit, and an
  // error when some are missing, which leaves target as it was.
  std::optional<std::string> commit();

  ImageFormat format() const { return format_; }

 private:
  NewImageFile(SafeFile file, ImageFormat format);
  SafeFile file_;
  ImageFormat format_;
  int written_ = 0;  // cylinders given
  std::vector<uint8_t> pending_;  // encoded, not yet written
};

}  // namespace tonarc
