#include "volume/open_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>

#include "media/diskette.h"
#include "media/diskette_blocks.h"
#include "media/files.h"
#include "media/hfe.h"
#include "media/hfe_file.h"
#include "media/journal_name.h"
#include "media/memory_image.h"

namespace tonarc {

namespace {

// The floppy drive and the block source over it in one: the source borrows
// the drive, so the two live and die together.
class FloppyBlocks final : public BlockSource {
 public:
  FloppyBlocks(std::unique_ptr<Diskette> drive, const std::string& name)
      : drive_(std::move(drive)), blocks_(makeDisketteBlocks(*drive_, name)) {}
  Medium medium() const override { return blocks_->medium(); }
  std::string name() const override { return blocks_->name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return blocks_->read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return blocks_->write(first, count, in);
  }
  BlockStatus writeUnnamed(int first, int count, std::span<const uint8_t> in) override {
    return blocks_->writeUnnamed(first, count, in);
  }
  BlockStatus flush() override { return blocks_->flush(); }
  void discard() override { blocks_->discard(); }
  void reset() override { blocks_->reset(); }

 private:
  std::unique_ptr<Diskette> drive_;
  std::unique_ptr<BlockSource> blocks_;
};

OpenError failure(OpenError::Kind kind, std::string message) { return {kind, std::move(message)}; }

bool startsLikeHfe(const std::filesystem::path& path) {
  std::array<uint8_t, 8> magic{};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const FileOps::Transfer t = systemFileOps().readFully(fd, magic, 0);
  ::close(fd);
  return t.error == 0 && t.bytes == magic.size() && looksLikeHfe(magic);
}

// The first sector of a file too short or too long to be an image: whether
// it is a damaged image or something else entirely. An error when the file
// cannot be read at all, so nothing unread passes for "no image".
std::variant<bool, OpenError> startsLikeAnImage(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return failure(OpenError::Kind::Unreadable, std::string("cannot open: ") + std::strerror(errno));
  }
  std::array<uint8_t, kSectorBytes> header{};
  const FileOps::Transfer t = systemFileOps().readFully(fd, header, 0);
  ::close(fd);
  if (t.error != 0) {
    return failure(OpenError::Kind::Unreadable, std::string("cannot read: ") + std::strerror(t.error));
  }
  return t.bytes == header.size() && isFamilyHeader(header);
}

// An image file's refusal, in the batch face's words.
OpenError openFailure(const std::string& reason) {
  using Kind = OpenError::Kind;
  // The lock is the only way to tell that another opener holds the file.
  if (reason.find("in use") != std::string::npos) {
    return failure(Kind::Busy, "image is busy: another program has it open");
  }
  std::string why = reason;
  constexpr std::string_view kPrefix = "Cannot open image file: ";
  if (why.starts_with(kPrefix)) why = "cannot open: " + why.substr(kPrefix.size());
  if (reason.find("holds an unfinished change") != std::string::npos) {
    return failure(Kind::NeedsRollBack, why);
  }
  return failure(Kind::Unreadable, why);
}

}  // namespace

bool isFamilyHeader(const DiskHeader& header) {
  return modelFromName(header.modelPrefix()) != ModelKind::OtherModel;
}

std::string groupedNumber(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::variant<std::unique_ptr<BlockSource>, OpenError> openBlockSource(
    const std::filesystem::path& path, FileOps& ops, Access access, LockWait wait) {
  using Kind = OpenError::Kind;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return failure(Kind::Missing, "no such file");
    return failure(Kind::Unreadable, std::strerror(errno));
  }
  if (S_ISBLK(st.st_mode)) {
    return std::unique_ptr<BlockSource>(
        std::make_unique<FloppyBlocks>(makeBlockDeviceDiskette(path.string()), path.string()));
  }
  if (S_ISDIR(st.st_mode)) return failure(Kind::NotADisk, "is a directory, not a disk image");
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or a socket is never read: it could hang, or swallow data.
    return failure(Kind::Unreadable, "not a regular file or block device");
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  // A reader of a file of an image's size opens it once: the signature is
  // read through the image's own descriptor, and only an HFE file (told by
  // its signature, never its size) is opened again as one.
  if (size == kDiskBytes && access == Access::Read) {
    auto opened = ImageFile::open(path, ops, access, wait);
    if (auto* reason = std::get_if<std::string>(&opened)) return openFailure(*reason);
    ImageFile& image = std::get<ImageFile>(opened);
    std::array<uint8_t, 8> magic{};
    if (!image.readAt(0, magic) || !looksLikeHfe(magic)) {
      return std::unique_ptr<BlockSource>(std::make_unique<ImageFile>(std::move(image)));
    }
    image.close();
  }
  // An HFE image is told by its signature, not its name or size.
  if (startsLikeHfe(path)) {
    if (auto problem = journalNameProblem(path); problem && access == Access::Write) {
      return failure(Kind::Unreadable, *problem);
    }
    auto opened = HfeFile::open(path, ops, access, wait);
    if (auto* reason = std::get_if<std::string>(&opened)) return openFailure(*reason);
    return std::unique_ptr<BlockSource>(std::move(std::get<std::unique_ptr<HfeFile>>(opened)));
  }
  if (size != kDiskBytes) {
    const std::string full = groupedNumber(kDiskBytes);
    auto looks = startsLikeAnImage(path);
    if (auto* error = std::get_if<OpenError>(&looks)) return *error;
    if (size < kDiskBytes && std::get<bool>(looks)) {
      return failure(Kind::Truncated,
                     "truncated image: " + groupedNumber(size) + " of " + full + " bytes");
    }
    return failure(Kind::NotADisk, "not a disk image: " + groupedNumber(size) +
                                       (size == 1 ? " byte" : " bytes") + ", an image has " + full);
  }
  // An image whose journal could not be named is never written; read, it
  // needs none.
  if (auto problem = journalNameProblem(path); problem && access == Access::Write) {
    return failure(Kind::Unreadable, *problem);
  }
  auto opened = ImageFile::open(path, ops, access, wait);
  if (auto* reason = std::get_if<std::string>(&opened)) return openFailure(*reason);
  return std::unique_ptr<BlockSource>(
      std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))));
}

std::variant<std::unique_ptr<BlockSource>, OpenError> openImageBytes(std::vector<uint8_t> bytes,
                                                                     const std::string& name) {
  using Kind = OpenError::Kind;
  if (looksLikeHfe(std::span(bytes).first(std::min<size_t>(bytes.size(), 8)))) {
    auto decoded = hfe::decodeDisk(bytes);
    if (auto* reason = std::get_if<std::string>(&decoded)) return failure(Kind::NotADisk, *reason);
    hfe::DecodedDisk& disk = std::get<hfe::DecodedDisk>(decoded);
    std::vector<uint8_t> status(disk.states.size(), diskstatus::kOk);
    for (size_t i = 0; i < status.size(); ++i) {
      if (disk.states[i] == hfe::SectorState::Missing) status[i] = diskstatus::kSectorNotFound;
      if (disk.states[i] == hfe::SectorState::BadCrc) status[i] = diskstatus::kBadCrc;
    }
    return std::unique_ptr<BlockSource>(
        std::make_unique<HeldImage>(name, std::move(disk.bytes), std::move(status)));
  }
  const uint64_t size = bytes.size();
  if (size != kDiskBytes) {
    const std::string full = groupedNumber(kDiskBytes);
    const bool header =
        size >= kSectorBytes && isFamilyHeader(std::span(bytes).first<kSectorBytes>());
    if (size < kDiskBytes && header) {
      return failure(Kind::Truncated,
                     "truncated image: " + groupedNumber(size) + " of " + full + " bytes");
    }
    return failure(Kind::NotADisk, "not a disk image: " + groupedNumber(size) +
                                       (size == 1 ? " byte" : " bytes") + ", an image has " + full);
  }
  return std::unique_ptr<BlockSource>(std::make_unique<HeldImage>(name, std::move(bytes)));
}

std::variant<std::unique_ptr<BlockSource>, std::string> openImageFile(
    const std::filesystem::path& path, FileOps& ops) {
  if (auto problem = journalNameProblem(path)) return "Cannot open image file: " + *problem;
  if (startsLikeHfe(path)) {
    auto opened = HfeFile::open(path, ops);
    if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
    return std::unique_ptr<BlockSource>(std::move(std::get<std::unique_ptr<HfeFile>>(opened)));
  }
  auto opened = ImageFile::open(path, ops);
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  return std::unique_ptr<BlockSource>(
      std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))));
}

ImageFormat imageFormatFor(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".hfe" ? ImageFormat::Hfe : ImageFormat::Raw;
}

std::variant<std::vector<uint8_t>, std::string> imageFileBytes(ImageFormat format,
                                                               std::span<const uint8_t> raw) {
  if (format == ImageFormat::Hfe) return hfeFromRaw(raw);
  std::vector<uint8_t> bytes(raw.begin(), raw.end());
  bytes.resize(kDiskBytes, 0);
  return bytes;
}

std::variant<std::unique_ptr<Volume>, OpenError> openVolume(const std::filesystem::path& path,
                                                            SectorPrompts& prompts) {
  auto source = openBlockSource(path);
  if (auto* error = std::get_if<OpenError>(&source)) return *error;
  return std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(source)),
                                  prompts);
}

}  // namespace tonarc
