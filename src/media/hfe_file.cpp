/*
 * Serves an HFE image as numbered sectors, with the cylinder as the unit of loading and saving.
 * open() locks the file, works out where each cylinder lies and looks for a first sync mark. From
 * then on cylinder() loads a cylinder's bytes on first use and side() hands out the decoder of one
 * of its sides. write() changes the cylinders in memory and marks them, and flush() carries the
 * marked ones to the file through the journal. A file open for reading only takes a second path in
 * cylinder(), which keeps decoders but no bytes.
 */
#include "media/hfe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "media/journal.h"
#include "media/safe_file.h"

namespace tonarc {

namespace {

// The nine sectors of one track. geometry::kSectors, used in validRun, is the count of the whole
// disk, so the qualifier matters.
constexpr int kSectors = geometry::kSectorsPerTrack;

// Whole transfers, over short counts. 0 or the errno; a read past the end
// of the file is EIO, the file having changed under us.
int readAll(FileOps& ops, int fd, uint64_t offset, std::span<uint8_t> out) {
  const FileOps::Transfer t = ops.readFully(fd, out, offset);
  if (t.error != 0) return t.error;
  return t.bytes < out.size() ? EIO : 0;
}

// Comparing count with what is left of the disk avoids firstSector + count, which could overflow.
// Of 1440 sectors, a run from 1438 may have a count of 2 but not 3, and a run from 1440 has no
// valid count. A buffer larger than the run is accepted.
bool validRun(int firstSector, int count, size_t bufferBytes) {
  return firstSector >= 0 && count >= 1 && count <= geometry::kSectors - firstSector &&
         bufferBytes >= size_t(count) * kSectorBytes;
}

// anySync is left out because SideReader::all() does not vouch for it.
bool sameSectors(const hfe::SideSectors& a, const hfe::SideSectors& b) {
  return a.state == b.state && a.data == b.data;
}

}  // namespace

bool looksLikeHfe(std::span<const uint8_t> firstBytes) { return hfe::hasSignature(firstBytes); }

std::variant<RawFromHfe, std::string> rawFromHfe(std::span<const uint8_t> hfeBytes) {
  auto decoded = hfe::decodeDisk(hfeBytes);
  if (auto* error = std::get_if<std::string>(&decoded)) return *error;
  auto& disk = std::get<hfe::DecodedDisk>(decoded);
  // Braces evaluate from left to right, so badSectors() runs after the bytes have been moved out
  // and can only rest on the states.
  return RawFromHfe{std::move(disk.bytes), disk.badSectors()};
}

std::variant<std::vector<uint8_t>, std::string> hfeFromRaw(std::span<const uint8_t> rawBytes) {
  // encodeDisk takes at most geometry::kBytes, so without this check the tail of a longer image
  // would be dropped silently.
  if (rawBytes.size() > geometry::kBytes) {
    return std::string("Image is larger than a 720 KB disk");
  }
  return hfe::encodeDisk(rawBytes);
}

std::variant<std::unique_ptr<HfeFile>, std::string> HfeFile::open(const std::filesystem::path& path,
                                                                  FileOps& ops, Access access,
                                                                  LockWait wait) {
  auto opened = openLockedImage(path, ops, access, wait);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  const LockedImage& image = std::get<LockedImage>(opened);
  const int fd = image.fd;
  // Closes fd on every return below.
  std::unique_ptr<HfeFile> file(new HfeFile(fd, path, image.journal, image.readOnlyError, ops));

  // The header and, where files put it, the track table after it in one read.
  const uint64_t size = image.size;
  std::vector<uint8_t> start(std::min<uint64_t>(size, 2 * hfe::kBlockBytes));
  if (int error = readAll(ops, fd, 0, start); error != 0) {
    return std::string("Cannot read image file: ") + std::strerror(error);
  }
  auto header = std::span(start).first(std::min(start.size(), hfe::kHeaderBytes));
  auto located = hfe::locateTrackTable(header, size);
  if (auto* error = std::get_if<std::string>(&located)) return *error;
  const auto& table = std::get<hfe::TableLocation>(located);
  std::vector<uint8_t> tableBytes;
  // A table at block 1 with 80 entries of 4 bytes ends at 512 + 320 = 832, inside the 1024 bytes
  // already read. One placed further on needs a read of its own.
  if (table.offset + table.bytes <= start.size()) {
    tableBytes.assign(start.begin() + static_cast<ptrdiff_t>(table.offset),
                      start.begin() + static_cast<ptrdiff_t>(table.offset + table.bytes));
  } else {
    tableBytes.resize(table.bytes);
    if (int error = readAll(ops, fd, table.offset, tableBytes); error != 0) {
      return std::string("Cannot read image file: ") + std::strerror(error);
    }
  }
  auto layout = hfe::readLayout(table, tableBytes, size);
  if (auto* error = std::get_if<std::string>(&layout)) return *error;
  // side() and cylinder() take their extents and revision from layout_, so it has to be set before
  // the loop below.
  file->layout_ = std::get<hfe::Layout>(layout);

  // A file of no MFM at all is refused; a track of none is nine bad
  // sectors. The first track of a disk has marks, so this reads one side.
  bool anySync = false;
  // Stops at the first side with a mark. What it loads goes into the same cache that read() uses,
  // so that work is not repeated.
  for (int c = 0; c < geometry::kCylinders && !anySync; ++c) {
    for (int head = 0; head < geometry::kHeads && !anySync; ++head) {
      int error = 0;
      hfe::SideReader* reader = file->side(c, head, error);
      if (reader == nullptr) return std::string("Cannot read image file: ") + std::strerror(error);
      anySync = reader->anySync();
    }
  }
  if (!anySync) return std::string("HFE image holds no MFM: no track has a sync mark");
  return file;
}

std::variant<std::unique_ptr<HfeFile>, std::string> HfeFile::create(
    const std::filesystem::path& path, std::span<const uint8_t> rawBytes, FileOps& ops) {
  // Encoding comes first, so an image that is too large is refused before anything is created at
  // path.
  auto encoded = hfeFromRaw(rawBytes);
  if (auto* error = std::get_if<std::string>(&encoded)) return *error;
  auto created = SafeFile::create(path);
  if (auto* error = std::get_if<std::string>(&created)) {
    return "Cannot create image file: " + *error;
  }
  SafeFile& file = std::get<SafeFile>(created);
  if (!file.write(std::get<std::vector<uint8_t>>(encoded))) {
    return "Cannot write image file: " + file.error();
  }
  if (auto error = file.commit()) return "Cannot save image file: " + *error;
  // Going through open() gives the new file the same lock, journal and layout checks as an
  // existing one.
  return open(path, ops);
}

HfeFile::~HfeFile() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

HfeFile::Cylinder* HfeFile::cylinder(int c, int& error) {
  auto& slot = cylinders_[static_cast<size_t>(c)];
  // A hit does not touch recentlyRead_, so cylinders of a file only read are let go in the order
  // they were loaded, not last used.
  if (slot) return slot.get();
  const hfe::CylinderExtent& extent = layout_.extents[static_cast<size_t>(c)];
  auto loaded = std::make_unique<Cylinder>();
  if (readOnly()) {
    // Nothing is written back to a file only read: the two sides' readers
    // keep the cells, and one buffer takes each cylinder's bytes in turn
    // (fresh memory for each would be faulted in page by page).
    if (scratchSize_ < extent.storedBytes) {
      scratch_ = std::make_unique_for_overwrite<uint8_t[]>(extent.storedBytes);
      scratchSize_ = extent.storedBytes;
    }
    const std::span<uint8_t> stored(scratch_.get(), extent.storedBytes);
    error = readAll(*ops_, fd_, extent.offset, stored);
    if (error != 0) return nullptr;
    for (int head = 0; head < geometry::kHeads; ++head) {
      // Both readers are made now because the next cylinder overwrites scratch_. Each copies its
      // side's cells, so neither depends on the buffer afterwards.
      loaded->sides[size_t(head)].emplace(layout_.revision, stored, extent, c, head);
    }
    // Only the last few cylinders read are kept: the memory of the one let
    // go is taken again by the next, not faulted in anew.
    int& oldest = recentlyRead_[nextRecent_];
    // Loading cylinders 0 to 4 in turn drops 0 when 4 arrives. Pointers from cylinder() and side()
    // into the dropped one dangle, so callers must not hold them across further loads.
    if (oldest >= 0) cylinders_[static_cast<size_t>(oldest)].reset();
    oldest = c;
    nextRecent_ = (nextRecent_ + 1) % recentlyRead_.size();
    // Must follow the eviction: reset() leaves recentlyRead_ as it is, so the entry just replaced
    // may name c itself, and the other order would free the cylinder just loaded.
    slot = std::move(loaded);
    return slot.get();
  }
  loaded->bytes = std::make_unique_for_overwrite<uint8_t[]>(extent.storedBytes);
  loaded->size = extent.storedBytes;
  error = readAll(*ops_, fd_, extent.offset, loaded->stored());
  if (error != 0) return nullptr;
  // The slot is filled only after a full read, so a failed one leaves it empty and the next call
  // tries again.
  slot = std::move(loaded);
  return slot.get();
}

hfe::SideReader* HfeFile::side(int c, int head, int& error) {
  Cylinder* cyl = cylinder(c, error);
  if (cyl == nullptr) return nullptr;
  auto& reader = cyl->sides[static_cast<size_t>(head)];
  // Reached only for a writable file, where a side is decoded on first use. In a file only read
  // both readers already exist, and stored() would be empty.
  if (!reader) reader.emplace(layout_.revision, cyl->stored(), layout_.extents[size_t(c)], c, head);
  return &*reader;
}

BlockStatus HfeFile::read(int firstSector, int count, std::span<uint8_t> out) {
  if (!validRun(firstSector, count, out.size())) {
    return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
  }
  BlockStatus status = BlockStatus::done();
  for (int i = 0; i < count; ++i) {
    int sector = firstSector + i;
    int track = sector / kSectors;
    int error = 0;
    // Sector 1000 is on track 111, which is cylinder 55, head 1. The remainder 1 makes it sector 2
    // there, as IDs count from 1.
    hfe::SideReader* reader = side(track / geometry::kHeads, track % geometry::kHeads, error);
    if (reader == nullptr) return BlockStatus::failed(diskstatus::kBadCrc, sector, error);
    auto into = out.subspan(static_cast<size_t>(i) * kSectorBytes).first<kSectorBytes>();
    hfe::SectorState state = reader->read(sector % kSectors + 1, into);
    // Only the first bad sector is reported, while the loop goes on to fill the rest of the
    // buffer. A failed file read, by contrast, ends the run at once.
    if (status.ok() && state != hfe::SectorState::Good) {
      uint8_t bios =
          state == hfe::SectorState::Missing ? diskstatus::kSectorNotFound : diskstatus::kBadCrc;
      status = BlockStatus::failed(bios, sector);
    }
  }
  return status;
}

BlockStatus HfeFile::write(int firstSector, int count, std::span<const uint8_t> in) {
  if (!validRun(firstSector, count, in.size())) {
    return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
  }
  if (readOnly()) {
    return BlockStatus::failed(diskstatus::kWriteProtected, firstSector, readOnlyError_);
  }

  // Every cylinder of the run anew, each side written read back as meant;
  // only then do they take the place of the ones read.
  struct Changed {
    int cylinder;
    std::vector<uint8_t> stored;
    std::array<std::optional<hfe::SideReader>, geometry::kHeads> sides;
  };
  std::vector<Changed> changes;
  const int end = firstSector + count;
  // Takes one cylinder per pass. For sectors 16 to 19, the first pass covers 16 and 17 on side 1
  // of cylinder 0 (side 0 is skipped, as first is 16 and last 9), and the second covers 18 and 19
  // on side 0 of cylinder 1.
  for (int sector = firstSector; sector < end;) {
    const int c = sector / (kSectors * geometry::kHeads);
    const int cylinderEnd = std::min(end, (c + 1) * kSectors * geometry::kHeads);
    const hfe::CylinderExtent& extent = layout_.extents[static_cast<size_t>(c)];
    int error = 0;
    Cylinder* had = cylinder(c, error);
    if (had == nullptr) return BlockStatus::failed(diskstatus::kBadCrc, sector, error);
    // Encoding works on a copy, so a failure in a later cylinder leaves the earlier ones
    // untouched.
    Changed& changed = changes.emplace_back(
        Changed{c, std::vector<uint8_t>(had->stored().begin(), had->stored().end()), {}});
    for (int head = 0; head < geometry::kHeads; ++head) {
      int first = std::max(sector, (c * geometry::kHeads + head) * kSectors);
      int last = std::min(cylinderEnd, (c * geometry::kHeads + head + 1) * kSectors);
      if (first >= last) continue;
      // The sectors not written keep what they held, bad ones staying bad.
      hfe::SideReader* old = side(c, head, error);
      if (old == nullptr) return BlockStatus::failed(diskstatus::kBadCrc, first, error);
      hfe::SideSectors sides = old->all();
      for (int s = first; s < last; ++s) {
        size_t r = static_cast<size_t>(s % kSectors);
        sides.state[r] = hfe::SectorState::Good;
        auto from = in.begin() + static_cast<ptrdiff_t>(s - firstSector) * kSectorBytes;
        std::copy(from, from + kSectorBytes, sides.data[r].begin());
      }
      // A returned string means failure, such as a side too short for nine sectors. Nothing of the
      // run has been applied yet.
      if (hfe::encodeSide(layout_.revision, changed.stored, extent, c, head, sides)) {
        return BlockStatus::failed(diskstatus::kBadCrc, first);
      }
      hfe::SideReader& check =
          changed.sides[size_t(head)].emplace(layout_.revision, changed.stored, extent, c, head);
      // Compares all nine sectors, so damage to a neighbour that was not written also fails the
      // write.
      if (!sameSectors(check.all(), sides)) return BlockStatus::failed(diskstatus::kBadCrc, first);
    }
    sector = cylinderEnd;
  }
  for (Changed& changed : changes) {
    // The slot is sure to be filled: the loop above loaded it, and a writable file evicts nothing.
    // The copy has the length of the original, so it fits.
    Cylinder& cyl = *cylinders_[static_cast<size_t>(changed.cylinder)];
    std::copy(changed.stored.begin(), changed.stored.end(), cyl.bytes.get());
    cyl.changed = true;
    // The side not written reads as before: its reader keeps its own cells.
    for (int head = 0; head < geometry::kHeads; ++head) {
      if (changed.sides[size_t(head)])
        cyl.sides[size_t(head)] = std::move(changed.sides[size_t(head)]);
    }
  }
  return BlockStatus::done();
}

BlockStatus HfeFile::flush() {
  std::vector<FileChange> changes;
  for (size_t c = 0; c < cylinders_.size(); ++c) {
    Cylinder* cyl = cylinders_[c].get();
    if (cyl == nullptr || !cyl->changed) continue;
    changes.push_back({layout_.extents[c].offset, {cyl->stored().begin(), cyl->stored().end()}});
  }
  if (changes.empty()) {
    if (readOnly()) return BlockStatus::done();
    return ops_->fdatasync(fd_) == 0 ? BlockStatus::done()
                                     : BlockStatus::failed(diskstatus::kBadCrc, -1, errno);
  }
  // A failed commit has put the file back as it was: the writes since the
  // last flush are lost together, never in part.
  const std::optional<CommitFailure> failure = commitChanges(*ops_, fd_, journal_, changes);
  const bool failed = failure.has_value();
  for (auto& cyl : cylinders_) {
    if (cyl && cyl->changed) {
      if (failed) {
        // These bytes never reached the file. Dropping them makes the next read load what the file
        // really holds.
        cyl.reset();
      } else {
        cyl->changed = false;
      }
    }
  }
  if (!failed) return BlockStatus::done();
  BlockStatus status = BlockStatus::failed(diskstatus::kBadCrc, -1, failure->error);
  status.aftermath = failure->aftermath;
  return status;
}

void HfeFile::discard() {
  for (auto& cyl : cylinders_) {
    if (cyl && cyl->changed) cyl.reset();
  }
}

void HfeFile::reset() {
  for (auto& cyl : cylinders_) {
    // Changed cylinders stay because their bytes exist nowhere but here until flush().
    if (cyl && !cyl->changed) cyl.reset();
  }
}

bool HfeFile::isFile(const std::filesystem::path& path) const {
  struct stat mine {};
  struct stat theirs {};
  if (::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &theirs) != 0) return false;
  // Device and inode identify the file itself, so a link or another spelling of the path matches
  // too. A path that cannot be examined counts as a different file.
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace tonarc
