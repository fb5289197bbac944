#pragma once
// Opening a disk by the path the user gives: a raw image file (locked, as
// every opener of an image locks it) or a floppy block device. The one place
// that tells the kinds of source apart by what the path is.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <span>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"
#include "media/journal.h"
#include "volume/volume.h"

namespace tonarc {

struct OpenError {
  enum class Kind : uint8_t {
    Missing,      // nothing at the path
    NotADisk,     // a file of another size, a directory, a FIFO: no disk image
    Truncated,    // the header of a W-30-family disk, but not all of its sectors
    Busy,         // an image another program (or panel) holds open
    NeedsRollBack,  // an image an interrupted change is to be undone in, opened for reading
    Unreadable,   // the OS refused to open or read it
  };
  Kind kind = Kind::Unreadable;
  std::string message;  // "truncated image: 73,728 of 737,280 bytes"
};

// True when the header's model name is one of the W-30 family's (W-30,
// S-550, S-500, S-330, S-50, S-10).
bool isFamilyHeader(const DiskHeader& header);
inline bool isFamilyHeader(std::span<const uint8_t, kSectorBytes> header) {
  return isFamilyHeader(endian::recordAt<DiskHeader>(header));
}

// The block source for path: an HFE image (found by its signature, whatever
// its name), a raw image file of exactly 737,280 bytes, opened and locked,
// or the floppy behind a block device. Nothing is read from a floppy yet.
// An image taken for reading is shared with other readers and never
// changed, not even to roll back an interrupted change: it is refused then.
// An image file another opener holds is waited for as long as `wait`.
// An image file whose journal could not be named beside it is refused for
// writing with journalNameProblem's words, in this and in openImageFile.
std::variant<std::unique_ptr<BlockSource>, OpenError> openBlockSource(
    const std::filesystem::path& path, FileOps& ops = systemFileOps(),
    Access access = Access::Write, LockWait wait = kNoWait);

// An image read whole from a stream (standard input), known as `name`, for
// reading only: content decides, as for a file. An HFE image (by its
// signature) decoded, its missing and damaged sectors failing their reads;
// else raw sectors, exactly 737,280 bytes of them. Refused as a file of
// those bytes would be.
std::variant<std::unique_ptr<BlockSource>, OpenError> openImageBytes(std::vector<uint8_t> bytes,
                                                                     const std::string& name);

// An image file as the full-screen program opens what its chooser offers:
// HFE by its signature, else raw sectors of any length (a short image reads
// as zeros past its end). On failure the words for the status line.
std::variant<std::unique_ptr<BlockSource>, std::string> openImageFile(
    const std::filesystem::path& path, FileOps& ops = systemFileOps());

// A volume over openBlockSource(path), not yet identified.
std::variant<std::unique_ptr<Volume>, OpenError> openVolume(const std::filesystem::path& path,
                                                            SectorPrompts& prompts);

// The kind of image file a new file of this name is made as: HFE for a name
// ending in ".hfe" (any case), raw sectors for any other.
enum class ImageFormat : uint8_t { Raw, Hfe };
ImageFormat imageFormatFor(const std::filesystem::path& path);

// The bytes of an image file of that format holding the sectors of a raw
// image (737,280 bytes); an error in words when they cannot be encoded.
std::variant<std::vector<uint8_t>, std::string> imageFileBytes(ImageFormat format,
                                                               std::span<const uint8_t> raw);

// "737,280": a byte count as the messages write it.
std::string groupedNumber(uint64_t value);

}  // namespace tonarc
