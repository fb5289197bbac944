#include "volume/new_image_file.h"

#include <array>
#include <utility>

#include "media/hfe.h"

namespace tonarc {

namespace {

// Written and sent on to the disk some 200 KB at a time: in a few calls, as
// each costs the kernel about as much as one of the whole file, yet early
// enough that most of the file is on its way before the flush.
constexpr size_t kBytesPerWrite = 192 * 1024;

}  // namespace

NewImageFile::NewImageFile(SafeFile file, ImageFormat format)
    : file_(std::move(file)), format_(format) {
  pending_.reserve(kBytesPerWrite + hfe::kNewCylinderBytes);
}

std::variant<NewImageFile, std::string> NewImageFile::create(const std::filesystem::path& target,
                                                             FileOps& ops) {
  auto created = SafeFile::create(target, ops);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  NewImageFile file(std::move(std::get<SafeFile>(created)), imageFormatFor(target));
  if (file.format_ == ImageFormat::Hfe) {
    std::array<uint8_t, hfe::kNewHeadBytes> head;
    hfe::newFileHead(head);
    if (!file.file_.write(head)) return file.file_.error();
  }
  return file;
}

bool NewImageFile::write(std::span<const uint8_t, kCylinderBytes> cylinder) {
  if (written_ >= geometry::kCylinders || file_.failed()) return false;
  const size_t at = pending_.size();
  if (format_ == ImageFormat::Hfe) {
    pending_.resize(at + hfe::kNewCylinderBytes);
    hfe::encodeNewCylinder(written_, cylinder,
                           std::span(pending_).subspan(at).first<hfe::kNewCylinderBytes>());
  } else {
    pending_.insert(pending_.end(), cylinder.begin(), cylinder.end());
  }
  ++written_;
  if (pending_.size() < kBytesPerWrite && written_ < geometry::kCylinders) return true;
  const bool ok = file_.write(pending_);
  pending_.clear();
  if (ok) file_.startWriteback();
  return ok;
}

std::optional<std::string> NewImageFile::commit() {
  if (written_ != geometry::kCylinders && !file_.failed()) {
    file_.abandon();
    return std::string("the image is not whole");
  }
  return file_.commit();
}

}  // namespace tonarc
