#pragma once
// A floppy emulator's USB stick filled in one go: disk images into numbered
// slots for the emulator's indexed mode or under names made from what each
// disk holds for its native mode, raw or HFE, blank W-30 disks after them,
// the emulator's geometry file for raw images, and an index of what every
// image holds beside them, rewritten whenever the images change. Each file
// is written whole before it takes its name, so a run cut short leaves the
// files it wrote whole and nothing half written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"
#include "media/journal.h"
#include "tones/listing.h"
#include "tones/stick_names.h"
#include "volume/catalogue.h"
#include "volume/open_volume.h"

namespace tonarc {

constexpr std::string_view kStickIndexText = "INDEX.TXT";
constexpr std::string_view kStickIndexJson = "index.json";

// How an image file is opened: openBlockSource, or the face's own way to it
// (which tests give fakes).
using ImageOpener = std::function<std::variant<std::unique_ptr<BlockSource>, OpenError>(
    const std::filesystem::path&, Access)>;

// What one image holds, as catalogue reads it: the header, memo and tone
// area only.
struct StickDisk {
  DiskHeader header{};  // the model is read from it
  DiskType diskType = DiskType::OtherType;
  // A W-30 or S-550 Sound & Song disk: only these have a memo and tones.
  bool soundDisk = false;
  MemoLines memo{};
  MemoryCount memory;
  std::vector<ToneEntry> tones;
};

// One image file of a stick.
struct StickEntry {
  std::optional<int> slot;  // a slot file's number (slotOfName)
  std::string file;         // its name in the folder
  ImageFormat format = ImageFormat::Raw;
  // What it holds, or why it could not be read.
  std::variant<StickDisk, std::string> disk;
};

// The image files of `folder` (not of the folders in it) in the order the
// index gives them: the slot files of `prefix` by number, then every other
// file that holds a W-30-family image, found by what it holds whatever its
// name, by name. Hidden files, files of another kind and images of other
// instruments are passed over; an image that cannot be read is an entry
// with the reason. The reason when the folder cannot be read.
std::variant<std::vector<StickEntry>, std::string> readStick(const std::filesystem::path& folder,
                                                             std::string_view prefix,
                                                             const ImageOpener& open);

// The texts of INDEX.TXT and index.json, as the face words what catalogue
// shows (its JSON is the face's).
class StickIndexFormat {
 public:
  virtual ~StickIndexFormat() = default;
  virtual std::string indexText(const std::vector<StickEntry>& entries) = 0;
  virtual std::string indexJson(const std::vector<StickEntry>& entries) = 0;
};

enum class StickNaming : uint8_t {
  Indexed,    // PREFIX0000.img, PREFIX0001.hfe, ... in the order given
  ByContent,  // by memo or tone names (contentStem), made unique
};

enum class StickFormat : uint8_t { AsGiven, Raw, Hfe };

struct StickRequest {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> images;  // raw or HFE image files
  int blanks = 0;                             // blank W-30 disks after them
  StickNaming naming = StickNaming::Indexed;
  std::string prefix = std::string(kDefaultSlotPrefix);
  StickFormat format = StickFormat::AsGiven;
  // Indexed: the first slot follows the highest slot file in the folder;
  // by content: a name that is taken gets a number.
  bool append = false;
  // A slot file (or name) that is taken is replaced, with every file of the
  // same name whatever its extension; without it, the run is refused.
  bool force = false;
  // An HFE image with sectors missing or damaged is made raw all the same,
  // those sectors as they could be read (zeros for a missing one).
  bool keepBadSectors = false;
};

// One file the run writes.
struct StickFile {
  std::optional<int> slot;
  std::string file;
  ImageFormat format = ImageFormat::Raw;
  std::filesystem::path source;  // the image given; empty for a blank disk
};

// Told as the run goes; nothing is asked.
class StickProgress {
 public:
  virtual ~StickProgress() = default;
  virtual void fileWritten(const StickFile& file, int done, int total) {
    (void)file, (void)done, (void)total;
  }
  // Something the run went on past: an IMG.CFG that gives other values,
  // sectors of an HFE image made raw as they could be read.
  virtual void warning(const std::filesystem::path& subject, const std::string& message) {
    (void)subject, (void)message;
  }
};

struct StickProblem {
  enum class Kind : uint8_t {
    Other,
    Taken,       // a slot file or name is taken (force replaces it)
    BadSectors,  // an HFE image to be made raw lacks sectors (keepBadSectors)
  };
  std::filesystem::path subject;  // the file (or folder) it is about
  std::string reason;
  Kind kind = Kind::Other;
};

struct StickReport {
  enum class Status : uint8_t {
    Done,
    Refused,  // before anything was written: the folder is as it was
    Failed,   // while writing: the files written before the failure are whole
  };
  Status status = Status::Done;
  std::vector<StickProblem> problems;  // every refusal; the failures, the first first
  std::vector<StickFile> written;      // in the order written
  bool configWritten = false;          // IMG.CFG was made
  // The stick as its rewritten index gives it; empty when the index was not
  // rewritten (a refusal).
  std::vector<StickEntry> index;

  bool done() const { return status == Status::Done; }
};

// Fills request.folder: first every image is read, named and checked (and
// the run refused with nothing written if one cannot be), then each file is
// written whole in turn, as given or converted (hfeFromRaw, rawFromHfe), the
// blank disks being blankImage(); the first that cannot be written ends it.
// Then, whenever a file was written, or when none was asked for: IMG.CFG
// (in the folder's FF folder if it has one) is made if absent and the stick
// holds a raw image, or checked if present (a warning when it gives other
// values); INDEX.TXT and index.json are rewritten from readStick; and the
// folder is flushed to storage. `ops` make and flush every file.
StickReport fillStick(const StickRequest& request, const ImageOpener& open, FileOps& ops,
                      StickIndexFormat& format, StickProgress& progress);

}  // namespace tonarc
