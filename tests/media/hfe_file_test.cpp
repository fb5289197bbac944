#include "media/hfe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "media/journal.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::Crash;
using testing::FaultyOps;
using testing::ReadOnlyFile;

std::vector<uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> testData(const std::string& name) {
  return readAll(fs::path(TONARC_TEST_DATA) / name);
}

std::unique_ptr<HfeFile> openOrFail(const fs::path& path) {
  auto result = HfeFile::open(path);
  if (auto* message = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << "open failed: " << *message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<HfeFile>>(result));
}

std::string openError(const fs::path& path) {
  auto result = HfeFile::open(path);
  if (auto* message = std::get_if<std::string>(&result)) return *message;
  return "(opened)";
}

std::vector<uint8_t> numberedSectors() {
  std::vector<uint8_t> disk(geometry::kBytes);
  for (size_t i = 0; i < disk.size(); ++i) {
    size_t sector = i / 512;
    disk[i] = static_cast<uint8_t>(sector ^ (sector >> 8) ^ (i % 512) * 3);
  }
  return disk;
}

std::span<const uint8_t> run(const std::vector<uint8_t>& disk, int first, int count) {
  return std::span(disk).subspan(size_t(first) * 512, size_t(count) * 512);
}

// The instrument's blank disk in a scratch folder, beside its raw image.
struct InstrumentDisk {
  ScratchDir dir;
  std::vector<uint8_t> original = testData("disks/w30-blank-from-instrument.hfe");
  std::vector<uint8_t> raw = testData("disks/w30-blank-from-instrument.img");
  fs::path path = dir.write("BLANK.HFE", original);
};

TEST(HfeFile, ReadsTheInstrumentsDiskWithItsBadSectors) {
  InstrumentDisk disk;
  auto file = openOrFail(disk.path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->medium(), BlockSource::Medium::File);
  EXPECT_EQ(file->name(), disk.path.string());
  EXPECT_EQ(file->revision(), hfe::Revision::V1);
  EXPECT_FALSE(file->readOnly());

  // Absent: 9-12 and 14-16, 650-655, 1080-1083, 1087-1088, 1371-1376;
  // 1086 fails its CRC.
  struct Case {
    int first;
    int count;
    uint8_t bios;
    int sector;
  };
  const Case cases[] = {
      {0, 9, 0x00, -1},       {126, 18, 0x00, -1}, {0, 1440, 0x04, 9},    {9, 1, 0x04, 9},
      {13, 1, 0x00, -1},      {5, 10, 0x04, 9},    {1084, 3, 0x10, 1086}, {1086, 1, 0x10, 1086},
      {1075, 20, 0x04, 1080}, {1368, 3, 0x00, -1}, {1370, 2, 0x04, 1371}, {1439, 1, 0x00, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.count));
    std::vector<uint8_t> buffer(size_t(c.count) * 512, 0xEE);
    BlockStatus status = file->read(c.first, c.count, buffer);
    EXPECT_EQ(status.bios, c.bios);
    EXPECT_EQ(status.sector, c.sector);
    // Every sector of the run as far as it could be read: the raw image
    // has zeros where a sector is absent, and the bytes of the CRC error.
    auto want = run(disk.raw, c.first, c.count);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin()));
  }
}

TEST(HfeFile, RefusesARunOutsideTheDiskOrItsBuffer) {
  InstrumentDisk disk;
  auto file = openOrFail(disk.path);
  ASSERT_TRUE(file);
  std::vector<uint8_t> buffer(1024);
  struct Case {
    int first;
    int count;
    size_t bytes;
  };
  const Case cases[] = {{-1, 1, 512}, {1439, 2, 1024}, {1440, 1, 512},
                        {0, 3, 1024}, {0, -1, 512},    {0, 0, 512}};
  for (const Case& c : cases) {
    auto span = std::span(buffer).first(c.bytes);
    EXPECT_EQ(file->read(c.first, c.count, span).bios, 0x04) << c.first << " + " << c.count;
    EXPECT_EQ(file->write(c.first, c.count, span).bios, 0x04) << c.first << " + " << c.count;
  }
  EXPECT_EQ(readAll(disk.path), disk.original);
}

TEST(HfeFile, AWriteChangesTheBytesOfItsTrackAndNoOthers) {
  InstrumentDisk disk;
  auto layout = std::get<hfe::Layout>(hfe::readLayout(disk.original));
  std::vector<uint8_t> sector(512, 0x5A);
  {
    auto file = openOrFail(disk.path);
    ASSERT_TRUE(file);
    // Sector 138: cylinder 7, side 1, sector 4, in the catalogue. It reads
    // back at once; the file has it once flushed.
    ASSERT_TRUE(file->write(138, 1, sector).ok());
    std::vector<uint8_t> back(512);
    ASSERT_TRUE(file->read(138, 1, back).ok());
    EXPECT_EQ(back, sector);
    EXPECT_EQ(readAll(disk.path), disk.original);
    EXPECT_TRUE(file->flush().ok());
    EXPECT_FALSE(fs::exists(journalPathFor(disk.path)));
  }
  auto after = readAll(disk.path);
  ASSERT_EQ(after.size(), disk.original.size());
  const hfe::CylinderExtent& seven = layout.extents[7];
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == disk.original[i]) continue;
    ++changed;
    bool side1OfSeven = i >= seven.offset && i < seven.offset + seven.storedBytes &&
                        (i - seven.offset) % 512 >= 256;
    ASSERT_TRUE(side1OfSeven) << "byte " << i << " changed";
  }
  EXPECT_GT(changed, 0u);

  auto decoded = hfe::decodeDisk(after);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(decoded));
  auto want = disk.raw;
  std::fill_n(want.begin() + 138 * 512, 512, 0x5A);
  EXPECT_TRUE(std::get<hfe::DecodedDisk>(decoded).bytes == want);
  EXPECT_EQ(std::get<hfe::DecodedDisk>(decoded).badSectors().size(), 26u);
}

TEST(HfeFile, SectorsNotWrittenKeepWhatTheyHeldGoodOrBad) {
  InstrumentDisk disk;
  auto fresh = numberedSectors();
  {
    auto file = openOrFail(disk.path);
    ASSERT_TRUE(file);
    // One sector of cylinder 0 side 1, where only 13 (sector 5) and 17 are.
    ASSERT_TRUE(file->write(12, 1, run(fresh, 12, 1)).ok());
    // Across cylinders 59-61, over cylinder 60 side 0 with its bad ones.
    ASSERT_TRUE(file->write(1075, 30, run(fresh, 1075, 30)).ok());
    ASSERT_TRUE(file->flush().ok());
  }
  auto file = openOrFail(disk.path);
  ASSERT_TRUE(file);
  struct Case {
    int sector;
    uint8_t bios;
    bool fresh;
  };
  const Case cases[] = {
      {9, 0x04, false},   {11, 0x04, false},  {12, 0x00, true},    {13, 0x00, false},
      {14, 0x04, false},  {17, 0x00, false},  {1074, 0x00, false}, {1075, 0x00, true},
      {1086, 0x00, true}, {1104, 0x00, true}, {1105, 0x00, false}, {1371, 0x04, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(file->read(c.sector, 1, buffer).bios, c.bios) << c.sector;
    auto want = run(c.fresh ? fresh : disk.raw, c.sector, 1);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin())) << c.sector;
  }
}

TEST(HfeFile, AWriteToATrackTooShortForNineSectorsFailsAndChangesNothing) {
  ScratchDir dir;
  auto bytes = hfe::encodeDisk(numberedSectors());
  // Cylinder 5's entry in the track table (block 1) says 5000 bytes a side.
  bytes[512 + 4 * 5 + 2] = uint8_t(10000 & 0xFF);
  bytes[512 + 4 * 5 + 3] = uint8_t(10000 >> 8);
  auto path = dir.write("SHORT.HFE", bytes);
  auto file = openOrFail(path);
  ASSERT_TRUE(file);
  std::vector<uint8_t> sector(512, 0x77);
  BlockStatus status = file->write(5 * 18 + 2, 1, sector);
  EXPECT_EQ(status.bios, 0x10);
  EXPECT_EQ(status.sector, 5 * 18 + 2);
  EXPECT_TRUE(file->write(4 * 18, 1, sector).ok());  // its neighbour is whole
  EXPECT_TRUE(file->flush().ok());
  file.reset();
  auto after = readAll(path);
  auto layout = std::get<hfe::Layout>(hfe::readLayout(bytes));
  const auto& five = layout.extents[5];
  EXPECT_TRUE(std::equal(after.begin() + long(five.offset),
                         after.begin() + long(five.offset + five.storedBytes),
                         bytes.begin() + long(five.offset)));
}

TEST(HfeFile, WritesNotFlushedAreDroppedByDiscardAndWithTheObject) {
  InstrumentDisk disk;
  std::vector<uint8_t> sector(512, 0x33);
  std::vector<uint8_t> back(512);
  {
    auto file = openOrFail(disk.path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(140, 1, sector).ok());
    file->reset();  // a retry forgets what was read, not what was written
    ASSERT_TRUE(file->read(140, 1, back).ok());
    EXPECT_EQ(back, sector);
    file->discard();
    ASSERT_TRUE(file->read(140, 1, back).ok());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), run(disk.raw, 140, 1).begin()));
    ASSERT_TRUE(file->write(141, 1, sector).ok());
  }
  EXPECT_EQ(readAll(disk.path), disk.original);
}

TEST(HfeFile, AFlushCutOffOrFailingAtAnyCallLeavesTheOldDiskOrTheNew) {
  ScratchDir dir;
  const auto raw = numberedSectors();
  const auto old = hfe::encodeDisk(raw);
  std::vector<uint8_t> block(18 * 512, 0x6C);
  // The catalogue and a run over two cylinders: three cylinders change.
  auto writeChanges = [&](HfeFile& file) {
    ASSERT_TRUE(file.write(138, 1, std::span(block).first(512)).ok());
    ASSERT_TRUE(file.write(1000, 18, block).ok());
  };
  std::vector<uint8_t> changed;
  int total = 0;
  {
    auto path = dir.write("COUNT.HFE", old);
    FaultyOps counting;
    auto opened = HfeFile::open(path, counting);
    auto& file = std::get<std::unique_ptr<HfeFile>>(opened);
    writeChanges(*file);
    ASSERT_TRUE(file->flush().ok());
    total = counting.calls;
    changed = readAll(path);
  }
  ASSERT_GT(total, 4);
  for (auto mode : {FaultyOps::Mode::CrashAt, FaultyOps::Mode::FailAt}) {
    for (int n = 1; n <= total; ++n) {
      SCOPED_TRACE((mode == FaultyOps::Mode::CrashAt ? "crash at call " : "failure at call ") +
                   std::to_string(n));
      auto path = dir.write("DISK.HFE", old);
      {
        FaultyOps faulty(mode, n);
        auto opened = HfeFile::open(path, faulty);
        auto& file = std::get<std::unique_ptr<HfeFile>>(opened);
        writeChanges(*file);
        if (mode == FaultyOps::Mode::CrashAt) {
          EXPECT_THROW(file->flush(), Crash);
        } else if (BlockStatus flushed = file->flush(); !flushed.ok()) {
          EXPECT_EQ(flushed.error, ENOSPC);
          // The file was put back, and the object reads it so.
          std::vector<uint8_t> back(512);
          ASSERT_TRUE(file->read(138, 1, back).ok());
          auto want = run(raw, 138, 1);
          EXPECT_TRUE(std::equal(want.begin(), want.end(), back.begin()));
        }
      }
      // The next start rolls back whatever the crash left.
      EXPECT_TRUE(openOrFail(path));
      auto now = readAll(path);
      EXPECT_TRUE(now == old || now == changed) << "a mix of old and new";
      EXPECT_FALSE(fs::exists(journalPathFor(path)));
    }
  }
}

TEST(HfeFile, ASecondOpenIsRefusedWhileTheFirstHoldsTheLock) {
  InstrumentDisk disk;
  auto first = openOrFail(disk.path);
  ASSERT_TRUE(first);
  EXPECT_EQ(openError(disk.path), "Image file is in use by another program");
  EXPECT_TRUE(first->isFile(disk.path));
  EXPECT_TRUE(first->isFile(disk.dir.path() / "." / "BLANK.HFE"));
  EXPECT_FALSE(first->isFile(disk.dir / "OTHER.HFE"));
  first.reset();
  EXPECT_TRUE(openOrFail(disk.path));
}

TEST(HfeFile, RefusesWhatIsNoImageFile) {
  ScratchDir dir;
  fs::create_directory(dir / "D.HFE");
  EXPECT_EQ(openError(dir / "MISSING.HFE"), "Cannot open image file: No such file or directory");
  EXPECT_EQ(openError(dir / "D.HFE"), "Cannot open image file: it is a directory");
  EXPECT_EQ(openError("/dev/null"), "Cannot open image file: not a regular file");
  EXPECT_EQ(openError(dir.write("RAW.IMG", numberedSectors())), "Not an HFE image");
}

TEST(HfeFile, AReadOnlyFileIsReadAndRefusesWrites) {
  InstrumentDisk disk;
  ReadOnlyFile readOnly(disk.path);
  if (!readOnly.refusesWriters()) GTEST_SKIP() << "cannot make a file read-only here";
  auto file = openOrFail(disk.path);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->readOnly());
  std::vector<uint8_t> buffer(512);
  BlockStatus refused = file->write(140, 1, buffer);
  EXPECT_EQ(refused.bios, 0x03);
  EXPECT_EQ(refused.sector, 140);
  EXPECT_TRUE(file->flush().ok());
  ASSERT_TRUE(file->read(140, 1, buffer).ok());
  auto want = run(disk.raw, 140, 1);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin()));
  EXPECT_EQ(readAll(disk.path), disk.original);
}

TEST(HfeFile, OpenedToReadEveryTrackReadsTheSameInAnyOrderAndAgain) {
  ScratchDir dir;
  const std::vector<uint8_t> disk = numberedSectors();
  const fs::path path = dir.path() / "NUMBERED.HFE";
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HfeFile>>(HfeFile::create(path, disk)));
  auto opened = HfeFile::open(path, systemFileOps(), Access::Read);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HfeFile>>(opened));
  HfeFile& file = *std::get<std::unique_ptr<HfeFile>>(opened);
  // Forwards, backwards and back and forth far apart: tracks let go of
  // are read again whole.
  std::vector<int> tracks;
  for (int t = 0; t < 160; ++t) tracks.push_back(t);
  for (int t = 159; t >= 0; --t) tracks.push_back(t);
  for (int t = 0; t < 80; ++t) tracks.push_back(t % 2 == 0 ? t : 159 - t);
  std::vector<uint8_t> buffer(9 * 512);
  for (int t : tracks) {
    ASSERT_TRUE(file.read(t * 9, 9, buffer).ok()) << "track " << t;
    auto want = run(disk, t * 9, 9);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), buffer.begin())) << "track " << t;
  }
}

TEST(HfeFile, CreateWritesANewFileBesideItAndRenamesItIntoPlace) {
  ScratchDir dir;
  auto raw = numberedSectors();
  fs::path path = dir.write("NEW.HFE", {1, 2, 3});  // replaced
  auto created = HfeFile::create(path, raw);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HfeFile>>(created))
      << std::get<std::string>(created);
  auto& file = std::get<std::unique_ptr<HfeFile>>(created);
  std::vector<uint8_t> all(geometry::kBytes);
  ASSERT_TRUE(file->read(0, geometry::kSectors, all).ok());
  EXPECT_TRUE(all == raw);
  EXPECT_EQ(openError(path), "Image file is in use by another program");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"NEW.HFE"});
  EXPECT_EQ(fs::file_size(path), (2 + 49 * 80) * 512u);

  auto error = [](const auto& result) {
    auto* message = std::get_if<std::string>(&result);
    return message ? *message : "(created)";
  };
  EXPECT_EQ(error(HfeFile::create(dir / "NO" / "NEW.HFE", raw)),
            "Cannot create image file: No such file or directory");
  std::vector<uint8_t> tooLong(geometry::kBytes + 1);
  EXPECT_EQ(error(HfeFile::create(dir / "LONG.HFE", tooLong)),
            "Image is larger than a 720 KB disk");
  EXPECT_FALSE(fs::exists(dir / "LONG.HFE"));
}

TEST(HfeFile, ConvertsBetweenRawAndHfeBothWays) {
  auto instrument = testData("disks/w30-blank-from-instrument.hfe");
  auto raw = testData("disks/w30-blank-from-instrument.img");
  EXPECT_TRUE(looksLikeHfe(instrument));
  EXPECT_FALSE(looksLikeHfe(raw));

  auto fromInstrument = rawFromHfe(instrument);
  ASSERT_TRUE(std::holds_alternative<RawFromHfe>(fromInstrument));
  EXPECT_TRUE(std::get<RawFromHfe>(fromInstrument).image == raw);
  EXPECT_EQ(std::get<RawFromHfe>(fromInstrument).badSectors.size(), 26u);

  auto hfeBytes = hfeFromRaw(raw);
  ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(hfeBytes));
  EXPECT_TRUE(looksLikeHfe(std::get<std::vector<uint8_t>>(hfeBytes)));
  auto back = rawFromHfe(std::get<std::vector<uint8_t>>(hfeBytes));
  ASSERT_TRUE(std::holds_alternative<RawFromHfe>(back));
  EXPECT_TRUE(std::get<RawFromHfe>(back).image == raw);
  EXPECT_TRUE(std::get<RawFromHfe>(back).badSectors.empty());

  EXPECT_EQ(std::get<std::string>(rawFromHfe(raw)), "Not an HFE image");
}

// ---- Damaged files ----------------------------------------------------------

void putLe16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}
uint16_t le16At(const std::vector<uint8_t>& f, size_t at) {
  return uint16_t(f[at] | (f[at + 1] << 8));
}
// Entry c of the track table, which starts at block 1 in a written file.
constexpr size_t blockOf(int c) { return 512 + 4 * size_t(c); }
constexpr size_t lengthOf(int c) { return 512 + 4 * size_t(c) + 2; }

TEST(HfeFile, DamagedFilesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = hfe::encodeDisk(numberedSectors());
  using Damage = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Damage damage;
    std::string message;
  };
  const std::string cutShort = "HFE image is cut short: ";
  const std::string damaged = "HFE image is damaged: ";
  const Case cases[] = {
      {"empty", [](auto& f) { f.clear(); }, "Not an HFE image"},
      {"another signature", [](auto& f) { f[7] = 'X'; }, "Not an HFE image"},
      {"the signature alone", [](auto& f) { f.resize(8); }, cutShort + "its header is incomplete"},
      {"half a header", [](auto& f) { f.resize(300); }, cutShort + "its header is incomplete"},
      {"revision 1", [](auto& f) { f[8] = 1; }, "HFE image of a revision not known (HXCPICFE 1)"},
      {"revision 3, 2",
       [](auto& f) {
         std::memcpy(f.data(), "HXCHFEV3", 8);
         f[8] = 2;
       },
       "HFE image of a revision not known (HXCHFEV3 2)"},
      {"40 cylinders", [](auto& f) { f[9] = 40; },
       "HFE image holds 40 cylinders; a W-30 disk has 80"},
      {"table in the header", [](auto& f) { putLe16(f, 18, 0); },
       damaged + "its track table overlaps the header"},
      {"table past the end", [](auto& f) { putLe16(f, 18, 4000); },
       cutShort + "its track table lies past the end"},
      {"cut after the table", [](auto& f) { f.resize(1024); },
       cutShort + "cylinder 0 lies past the end"},
      {"cut in cylinder 39", [](auto& f) { f.resize(1000000); },
       cutShort + "cylinder 39 lies past the end"},
      {"cut in the last byte", [](auto& f) { f.resize(f.size() - 41); },
       cutShort + "cylinder 79 lies past the end"},
      {"length 0", [](auto& f) { putLe16(f, lengthOf(12), 0); },
       damaged + "cylinder 12 has length 0"},
      {"length 1", [](auto& f) { putLe16(f, lengthOf(12), 1); },
       damaged + "cylinder 12 has length 0"},
      {"length past the end", [](auto& f) { putLe16(f, lengthOf(79), 0xFFFF); },
       cutShort + "cylinder 79 lies past the end"},
      {"length into the next", [](auto& f) { putLe16(f, lengthOf(12), 0xFFFF); },
       damaged + "cylinder 12 and cylinder 13 share bytes"},
      {"block past the end", [](auto& f) { putLe16(f, blockOf(12), 0xFFFF); },
       cutShort + "cylinder 12 lies past the end"},
      {"block in the header", [](auto& f) { putLe16(f, blockOf(3), 0); },
       damaged + "cylinder 3 overlaps the header"},
      {"block in the table", [](auto& f) { putLe16(f, blockOf(3), 1); },
       damaged + "cylinder 3 overlaps the track table"},
      {"two cylinders in one place", [](auto& f) { putLe16(f, blockOf(5), le16At(f, blockOf(4))); },
       damaged + "cylinder 4 and cylinder 5 share bytes"},
      {"no cells at all", [](auto& f) { std::fill(f.begin() + 1024, f.end(), 0); },
       "HFE image holds no MFM: no track has a sync mark"},
      {"gap bytes alone",
       [](auto& f) {
         for (size_t i = 1024; i < f.size(); ++i) f[i] = i % 2 ? 0x2A : 0x49;  // 4E 4E ...
       },
       "HFE image holds no MFM: no track has a sync mark"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    c.damage(bytes);
    auto decoded = hfe::decodeDisk(bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    EXPECT_EQ(std::get<std::string>(decoded), c.message);
    EXPECT_EQ(openError(dir.write("DAMAGED.HFE", bytes)), c.message);
  }
}

}  // namespace
}  // namespace tonarc
