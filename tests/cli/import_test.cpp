// import: sound files to tones, as Ins makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "cli_support.h"
#include "media/files.h"
#include "support/disk_builder.h"
#include "support/screen_run.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"
#include "wave/tone_file.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<int16_t> ramp(int count, int tag) {
  std::vector<int16_t> s;
  for (int i = 0; i < count; ++i)
    s.push_back(static_cast<int16_t>((i * 97 + tag * 4099) % 65536 - 32768));
  return s;
}

// The files of the tests, by name, in the order the chooser lists them.
struct WaveSet {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  void writeInto(const fs::path& folder) const {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) {
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }
};

WaveSet waves() {
  DiskBuilder d;
  d.tone(0, "FROM TON", 1, 7, 2).addresses(0, 1, 2, 3).blockByte(0, tone::kOutLevel, 33);
  const auto file = makeToneFile(toneRecordAt(d.toneBlock(0)));
  const std::vector<uint8_t> tone(file.begin(), file.end());
  return {{{"A.WAV", wave16(ramp(1000, 1))},
           {"B.WAV", wave16(ramp(500, 2), 30000, 100, 400)},
           {"C.WAV", wave16(ramp(15000, 3))},
           {"D.WAV", wave16(ramp(10000, 4))},
           {"D.ton", tone}}};
}

std::vector<uint8_t> emptyDisk(const std::function<void(DiskBuilder&)>& more = {}) {
  DiskBuilder disk;
  disk.noisySamples(4);
  if (more) more(disk);
  return disk.bytes();
}

TEST(CliImport, WritesWhatInsWrites) {
  auto bankAFull = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 17); };
  auto room = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 16).tone(1, "FULL B", 1, 0, 18); };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // files, then options
    std::vector<uint8_t> disk;
    int slot;          // the bar for Ins
    // Ins and its answers: 'v' and '^' move in the chooser, which starts on
    // the file taken last.
    const char* keys;
  };
  const Case cases[] = {
      {"a main tone and a subtone", {"A.WAV", "B.WAV"}, emptyDisk(), 0, "+\r\r\rv\r>\r"},
      {"into bank B at slot 5",
       {"B.WAV", "A.WAV", "--bank", "B", "--slot", "5"},
       emptyDisk(),
       4,
       "+>\rv\r\r^\r>\r"},
      {"a tone file beside", {"D.WAV"}, emptyDisk(), 0, "+\rvvv\r>\r"},
      {"the bank they fit in", {"C.WAV", "A.WAV"}, emptyDisk(bankAFull), 1, "+>\rvv\r\r^^\r>\r"},
      {"cut to the room left", {"C.WAV", "D.WAV", "--cut"}, emptyDisk(room), 2, "+vv\r\rvvv\r\r"},
      {"each a main tone", {"A.WAV", "B.WAV", "--separate"}, emptyDisk(), 0, "+\r\r>\rv+\rv\r>\r"},
  };
  for (const Case& c : cases) {
    ScreenRun screen(c.disk, c.slot);
    waves().writeInto(screen.waves());
    screen.keys(c.keys);
    ASSERT_NE(screen.floppy.disk, c.disk) << c.what;

    ScratchDir dir;
    waves().writeInto(dir.path());
    const std::string image = dir.write("x.img", c.disk).string();
    std::vector<std::string> args = {"import", image};
    for (const std::string& a : c.args)
      args.push_back(a.find(".WAV") != std::string::npos ? (dir / a).string() : a);
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_TRUE(ScratchDir::read(image) == screen.floppy.disk) << c.what;
    if (std::string_view(c.what) == "cut to the room left") {
      EXPECT_EQ(r.err,
                "tonarc: " + (dir / "D.WAV").string() + ": cut to 9574 samples to fit the bank\n");
    } else {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

TEST(CliImport, ListsTheTonesItMade) {
  ScratchDir dir;
  waves().writeInto(dir.path());
  const std::string image = dir.write("x.img", emptyDisk()).string();
  Cli cli;
  CliResult r = cli.run({"import", image, (dir / "A.WAV").string(), (dir / "B.WAV").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "slot  name  bank  first  units  subtone of   rate  start   end  loop  loop mode\n"
            "   1  A     A         0      1           -  30kHz      0  1000     0  One Shot\n"
            "   2  B     A         0      1           1  30kHz   1001  1401  1101  Forward\n");
}

// A file of `frames` frames at `rate` whose channels hold +x and -x.
std::vector<uint8_t> stereo(uint32_t rate, int frames) {
  std::vector<uint8_t> chunks, data;
  putChunk(chunks, "fmt ", fmtBody(1, 2, rate, 16));
  for (int i = 0; i < frames; ++i) {
    const int16_t x = static_cast<int16_t>(8000 + (i % 100) * 64);
    put16(data, static_cast<uint16_t>(x));
    put16(data, static_cast<uint16_t>(-x));
  }
  putChunk(chunks, "data", data);
  return riffWave(chunks);
}

TEST(CliImport, RatesAndChannels) {
  struct Case {
    const char* what;
    uint32_t rate;
    std::vector<std::string> options;
    int rateCode;
    uint32_t samples;
    bool silent;  // the mix of +x and -x
  };
  const Case cases[] = {
      {"resampled to 30 kHz", 44100, {}, 0, 3000, false},
      {"resampled to 15 kHz", 44100, {"--rate", "15000"}, 1, 1500, false},
      {"kept as they are", 44100, {"--keep-samples"}, 0, 4410, false},
      {"a tone rate keeps its samples", 15000, {"--rate", "30000"}, 1, 1500, false},
      {"the first channel", 30000, {}, 0, 3000, false},
      {"the channels mixed", 30000, {"--mix"}, 0, 3000, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const int frames = static_cast<int>(c.rate / 10);  // 0.1 s
    const std::string wav = dir.write("S.WAV", stereo(c.rate, frames)).string();
    const std::string image = dir.write("x.img", emptyDisk()).string();
    std::vector<std::string> args = {"import", image, wav};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Cli cli;
    CliResult r = cli.run(args);
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    const std::vector<uint8_t> disk = ScratchDir::read(image);
    const uint8_t* block = disk.data() + sectors::kToneParameterArea * kSectorBytes;
    EXPECT_EQ(block[tone::kRateCode], c.rateCode) << c.what;
    EXPECT_EQ(readSampleAddress(block, tone::kEnd), c.samples) << c.what;
    bool silent = true;
    for (uint32_t a = 10; a < c.samples - 10; ++a)
      silent = silent && diskSample(disk, 0, 0, a) == 0;
    EXPECT_EQ(silent, c.silent) << c.what;
    if (!c.silent && c.rate == 30000) {
      EXPECT_EQ(diskSample(disk, 0, 0, 1), 8064) << c.what;
    }
  }
}

// A sine of less than half a 12-bit step, resampled: rounded it is silence
// (rounded down it would have been a step below), dithered it is there.
TEST(CliImport, DitherOnRequest) {
  std::vector<int16_t> quiet;
  for (int i = 0; i < 4410; ++i) {
    quiet.push_back(static_cast<int16_t>(std::lround(5 * std::sin(2 * M_PI * 1000 * i / 44100.0))));
  }
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "--dither" : "rounded");
    ScratchDir dir;
    const std::string wav = dir.write("Q.WAV", wave16(quiet, 44100)).string();
    const std::string image = dir.write("x.img", emptyDisk()).string();
    std::vector<std::string> args = {"import", image, wav};
    if (dither) args.push_back("--dither");
    Cli cli;
    CliResult r = cli.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> disk = ScratchDir::read(image);
    int sounding = 0;
    for (uint32_t a = 0; a < 3000; ++a) sounding += diskSample(disk, 0, 0, a) != 0;
    if (dither) {
      EXPECT_GT(sounding, 300);
    } else {
      EXPECT_EQ(sounding, 0);
    }
  }
}

TEST(CliImport, RefusalsLeaveTheImageAsItWas) {
  auto full = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18).tone(1, "FULL B", 1, 0, 18); };
  auto bankAFull = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18); };
  auto little = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18).tone(1, "MOST B", 1, 0, 17); };
  auto slots = [](DiskBuilder& d) {
    for (int s = 0; s < 31; ++s) d.tone(s, "T", 1, 17, 0);
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<uint8_t> disk;
    int status;
    std::string err;  // after "tonarc: "; {D} is the folder of the files, {I} the image
  };
  const Case cases[] = {
      {"both banks full", {"A.WAV"}, emptyDisk(full), 1, "{I}: no free unit in either bank"},
      {"the bank given full",
       {"A.WAV", "--bank", "A"},
       emptyDisk(bankAFull),
       1,
       "{I}: bank A is full"},
      {"too big",
       {"C.WAV", "D.WAV"},
       emptyDisk(little),
       1,
       "{I}: 2 files take 3 units; bank A has 0 free, bank B 1 (--cut keeps what fits)"},
      {"too big for the bank given",
       {"C.WAV", "--bank", "A"},
       emptyDisk([](DiskBuilder& d) { d.tone(0, "MOST A", 0, 0, 17); }),
       1,
       "{I}: C.WAV takes 2 units; bank A has 1 free (--cut keeps what fits; it fits in bank B)"},
      {"one slot free",
       {"A.WAV", "B.WAV"},
       emptyDisk(slots),
       1,
       "{I}: 2 files need 2 free slots, the disk has 1"},
      {"the slot given taken",
       {"A.WAV", "--slot", "1"},
       emptyDisk(bankAFull),
       1,
       "{I}: slot 1 (FULL A) holds a tone (--slot takes a free one)"},
      {"a missing file",
       {"A.WAV", "NONE.WAV"},
       emptyDisk(),
       1,
       "{D}/NONE.WAV: cannot open: No such file or directory (--skip-bad-files leaves it out)"},
      {"not a sound file",
       {"D.ton"},
       emptyDisk(),
       1,
       "{D}/D.ton: not a sound file (Format not recognised) (--skip-bad-files leaves it out)"},
      {"a rate of no tone",
       {"A.WAV", "--rate", "22050"},
       emptyDisk(),
       2,
       "--rate: 22050 not in {30000,15000} (try 'tonarc import --help')"},
      {"two answers to the rate",
       {"A.WAV", "--rate", "15000", "--keep-samples"},
       emptyDisk(),
       2,
       "--rate excludes --keep-samples (try 'tonarc import --help')"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    waves().writeInto(dir.path());
    const std::string image = dir.write("x.img", c.disk).string();
    std::vector<std::string> args = {"import", image};
    for (const std::string& a : c.args) {
      args.push_back(a.find(".WAV") != std::string::npos || a.find(".ton") != std::string::npos
                         ? (dir / a).string()
                         : a);
    }
    std::string err = c.err;
    for (auto [key, value] : {std::pair{"{I}", image}, std::pair{"{D}", dir.path().string()}}) {
      if (size_t at = err.find(key); at != std::string::npos) err.replace(at, 3, value);
    }
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (size_t star = err.find('*'); star != std::string::npos) {
      EXPECT_EQ(r.err.rfind("tonarc: " + err.substr(0, star), 0), 0u) << c.what << ": " << r.err;
      const std::string tail = err.substr(star + 1) + "\n";
      EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tail.size())), tail) << c.what;
    } else {
      EXPECT_EQ(r.err, "tonarc: " + err + "\n") << c.what;
    }
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(ScratchDir::read(image) == c.disk) << c.what;
  }
}

TEST(CliImport, ABadFileLeftOutOnRequestAndABusyImage) {
  ScratchDir dir;
  waves().writeInto(dir.path());
  const std::string image = dir.write("x.img", emptyDisk()).string();
  Cli cli;
  CliResult r = cli.run(
      {"import", image, (dir / "NONE.WAV").string(), (dir / "A.WAV").string(), "--skip-bad-files"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tonarc: " + (dir / "NONE.WAV").string() +
                       ": cannot open: No such file or directory: left out\n");
  EXPECT_EQ(lines(r.out).size(), 2u);

  auto held = ImageFile::open(image);
  ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
  const std::vector<uint8_t> before = ScratchDir::read(image);
  r = cli.run({"import", image, (dir / "B.WAV").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image + ": image is busy: another program has it open\n");
  EXPECT_EQ(ScratchDir::read(image), before);
}

TEST(CliImport, AWriteThatFailsNamesItsSector) {
  ScratchDir dir;
  waves().writeInto(dir.path());
  for (int k : {1, 5, 6}) {  // a sample block, the directory, the tone area
    Cli cli;
    cli.memoryImage("x.img", emptyDisk()).failWrite(k);
    CliResult r = cli.run({"import", "x.img", (dir / "A.WAV").string()});
    EXPECT_EQ(r.status, 1) << k;
    EXPECT_EQ(r.err.rfind("tonarc: x.img: sector ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tonarc::testing
