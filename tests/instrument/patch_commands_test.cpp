// patch-in, patch-out and patches --json on images, end to end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli_support.h"
#include "instrument/patch_out.h"
#include "instrument/sfz.h"
#include "instrument_disk.h"
#include "media/files.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<int16_t> sine(double hz, int samples, uint32_t rate = 30000) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * hz * i / rate)));
  return out;
}

const PatchRecord& patchIn(const std::vector<uint8_t>& disk, int p) {
  return *reinterpret_cast<const PatchRecord*>(disk.data() + sectors::kPatchArea * kSectorBytes +
                                               p * kPatchBytes);
}
const ToneRecord& toneIn(const std::vector<uint8_t>& disk, int slot) {
  return *reinterpret_cast<const ToneRecord*>(
      disk.data() + sectors::kToneParameterArea * kSectorBytes + slot * kToneBlockBytes);
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The zones an SFZ file's regions give: layer by group order, key range,
// and the root of the sample played.
struct SfzZone {
  int low, high, root;
  std::string sample;
  bool operator==(const SfzZone&) const = default;
};
std::vector<SfzZone> sfzZones(const fs::path& file) {
  auto parsed = parseSfz(readText(file));
  std::vector<SfzZone> zones;
  for (const SfzRegion& r : std::get<SfzDocument>(parsed).regions) {
    zones.push_back({std::stoi(r.find("lokey")->value), std::stoi(r.find("hikey")->value),
                     std::stoi(r.find("pitch_keycenter")->value), r.find("sample")->value});
  }
  return zones;
}

// An image file of a blank disk, its reserved patch bytes marked so that a
// write over them shows.
fs::path blankImage(const ScratchDir& dir, const std::string& name = "d.img") {
  DiskBuilder disk;
  for (int p = 0; p < kPatchCount; ++p) {
    uint8_t* record = disk.sector(sectors::kPatchArea).data() + p * kPatchBytes;
    record[13] = 0xA1;
    record[238] = 0xA2;
    std::memset(record + 244, 0xA3, 12);
  }
  return disk.writeTo(dir / name);
}

TEST(PatchRoundTrip, AMultisampleInTheSfzOutAndTheSameZonesBack) {
  ScratchDir dir;
  for (auto [name, hz] :
       {std::pair{"PIANO-C3.wav", 130.81}, {"PIANO-C4.wav", 261.63}, {"PIANO-C5.wav", 523.25}}) {
    dir.write(name, wave16(sine(hz, 3000)));
  }
  // A sampler chunk's unity note wins over the name.
  dir.write("PIANO-X.wav", wave16(sine(1046.5, 3000), 30000, 1000, 2999));
  {
    std::vector<uint8_t> bytes = ScratchDir::read(dir / "PIANO-X.wav");
    const size_t smpl = bytes.size() - 60;  // the sampler chunk's body is last
    bytes[smpl + 12] = 84;
    dir.write("PIANO-X.wav", bytes);
  }
  const fs::path image = blankImage(dir);
  Cli cli;
  CliResult r = cli.run({"patch-in", image.string(), "3", (dir / "PIANO-C3.wav").string(),
                         (dir / "PIANO-C4.wav").string(), (dir / "PIANO-C5.wav").string(),
                         (dir / "PIANO-X.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(r.out).at(0), "patch 3: PIANO");
  EXPECT_EQ(lines(r.out).size(), 6u);  // the patch, the table's head and four tones

  // The patch record, field by field.
  const std::vector<uint8_t> disk = ScratchDir::read(image);
  const PatchRecord& patch = patchIn(disk, 2);
  EXPECT_EQ(std::string(patch.name.begin(), patch.name.end()), "PIANO       ");
  EXPECT_EQ(patch.bendRange, 2);
  EXPECT_EQ(patch.reservedAt13, 0xA1);
  EXPECT_EQ(patch.aftertouchSense, 0);
  EXPECT_EQ(patch.keyMode, 0);
  EXPECT_EQ(patch.velocitySwitchThreshold, 64);
  EXPECT_EQ(patch.copySource, 0);
  EXPECT_EQ(patch.octaveShift, 2);
  EXPECT_EQ(patch.level, 127);
  EXPECT_EQ(patch.reservedAt238, 0xA2);
  EXPECT_EQ(patch.detune, 0);
  EXPECT_EQ(patch.velocityMixRatio, 0);
  EXPECT_EQ(patch.aftertouchAssign, 0);
  EXPECT_EQ(patch.keyAssign, 0);
  EXPECT_EQ(patch.outputAssign, 0);
  for (uint8_t b : patch.reservedAt244) EXPECT_EQ(b, 0xA3);
  // Slots 1-4 in the files' order; roots 48, 60, 72 and 84 (the sampler chunk's).
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(toneIn(disk, slot).entry.origTone, 48 + 12 * slot);
  EXPECT_EQ(toneIn(disk, 3).loopMode, 0);  // its loop kept
  for (int key = 12; key <= 120; ++key) {
    const int want = key <= 53 ? 0 : key <= 65 ? 1 : key <= 77 ? 2 : 3;
    EXPECT_EQ(patch.toneAt(0, key), want) << key;
    EXPECT_EQ(patch.toneAt(1, key), want) << key;
  }
  EXPECT_EQ(patchIn(disk, 0).name[0], 0);  // the other patches as they were

  // patches --json gives those zones.
  r = cli.run({"patches", image.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto p3 = r.json()["patches"][2];
  EXPECT_EQ(p3["fields"]["key_mode"], 0);
  EXPECT_EQ(p3["fields"]["key_mode_name"], "Normal");
  EXPECT_EQ(p3["fields"]["octave_shift"], 2);
  EXPECT_EQ(p3["zones"][0],
            nlohmann::ordered_json::parse(R"({"layer": 1, "low": 12, "high": 53, "tone": 1})"));
  EXPECT_EQ(p3["zones"].size(), 8u);
  EXPECT_EQ(p3["keys_without_tone"].size(), 0u);

  // The SFZ out: the same zones, the same roots.
  const fs::path out = dir / "out";
  r = cli.run({"patch-out", image.string(), "PIANO", "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<SfzZone> zones = {{12, 53, 48, "PIANO-C3.wav"},
                                      {54, 65, 60, "PIANO-C4.wav"},
                                      {66, 77, 72, "PIANO-C5.wav"},
                                      {78, 120, 84, "PIANO-X.wav"}};
  EXPECT_EQ(sfzZones(out / "PIANO.sfz"), zones);
  // ... and back in: the same zones again, the loop where it was.
  const fs::path again = blankImage(dir, "again.img");
  r = cli.run({"patch-in", again.string(), "1", (out / "PIANO.sfz").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> back = ScratchDir::read(again);
  for (int key = 12; key <= 120; ++key) {
    EXPECT_EQ(patchIn(back, 0).toneAt(0, key), patch.toneAt(0, key)) << key;
  }
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(toneIn(back, slot).entry.origTone, toneIn(disk, slot).entry.origTone);
    EXPECT_EQ(toneIn(back, slot).end.get() - toneIn(back, slot).start.get(),
              toneIn(disk, slot).end.get() - toneIn(disk, slot).start.get());
    EXPECT_EQ(toneIn(back, slot).loop.get() - toneIn(back, slot).start.get(),
              toneIn(disk, slot).loop.get() - toneIn(disk, slot).start.get());
    EXPECT_EQ(toneIn(back, slot).loopMode, toneIn(disk, slot).loopMode);
  }
  EXPECT_EQ(std::string(patchIn(back, 0).name.begin(), patchIn(back, 0).name.end()),
            "PIANO       ");
}

TEST(PatchIn, AnSfzOfTwoVelocityLayersBecomesAVelocitySwitch) {
  ScratchDir dir;
  dir.write("soft.wav", wave16(sine(200, 2000)));
  dir.write("loud.wav", wave16(sine(400, 2000)));
  std::ofstream(dir / "pad.sfz")
      << "<group> hivel=99\n<region> sample=soft.wav pitch_keycenter=c4\n"
         "<group> lovel=100\n<region> sample=loud.wav key=60\n";
  const fs::path image = blankImage(dir);
  Cli cli;
  CliResult r = cli.run({"patch-in", image.string(), "NEW PAD", (dir / "pad.sfz").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).at(0), "patch 1: NEW PAD");
  const std::vector<uint8_t> disk = ScratchDir::read(image);
  const PatchRecord& patch = patchIn(disk, 0);
  EXPECT_EQ(patch.keyMode, 1);
  EXPECT_EQ(patch.velocitySwitchThreshold, 100);
  EXPECT_EQ(patch.toneAt(0, 30), 0);
  EXPECT_EQ(patch.toneAt(1, 30), 1);
  // Another name no patch has takes the next patch not in use, even one
  // that begins with a digit; the name of a patch takes that patch.
  r = cli.run({"patch-in", image.string(), "2ND PAD", (dir / "pad.sfz").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).at(0), "patch 2: 2ND PAD");
  r = cli.run(
      {"patch-in", image.string(), "new pad", (dir / "pad.sfz").string(), "--name", "OLD PAD"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tonarc: " + image.string() + ": patch 1 (NEW PAD) is replaced; its tones stay\n");
  EXPECT_EQ(lines(r.out).at(0), "patch 1: OLD PAD");
}

TEST(PatchIn, SamplesThatDoNotFitFailWithTheSecondsAndTheWaysOut) {
  ScratchDir dir;
  // 8 s each at 30 kHz: 16 s, where both banks hold 14.7 s and one 7.4 s.
  dir.write("LONG-C3.wav", wave16(sine(100, 240000)));
  dir.write("LONG-C4.wav", wave16(sine(200, 240000), 30000, 1000, 200000));
  const fs::path image = blankImage(dir);
  const std::vector<uint8_t> before = ScratchDir::read(image);
  const std::vector<std::string> files = {(dir / "LONG-C3.wav").string(),
                                          (dir / "LONG-C4.wav").string()};
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"patch-in", image.string(), "1", files[0], files[1]};
    args.insert(args.end(), extra.begin(), extra.end());
    Cli cli;
    return cli.run(args);
  };
  // The second file's loop ends at 200000: its samples are cut there. They
  // would fit in all, but the first fits in neither bank.
  CliResult r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tonarc: " + image.string() +
                ": the samples need 14.6 s of sample memory, 14.7 s are free, but not in one "
                "piece for each: bank A has 7.3 s, bank B 7.3 s, the longest sample needs 8.0 s "
                "(--rate 15000, --max-seconds S or --fit make them fit): nothing is written\n");
  EXPECT_EQ(ScratchDir::read(image), before);
  dir.write("LONG-C5.wav", wave16(sine(400, 240000)));
  Cli three;
  r = three.run(
      {"patch-in", image.string(), "1", files[0], files[1], (dir / "LONG-C5.wav").string()});
  EXPECT_EQ(r.err, "tonarc: " + image.string() +
                       ": the samples need 22.6 s of sample memory, 14.7 s are free (--rate 15000, "
                       "--max-seconds S or --fit make them fit): nothing is written\n");
  EXPECT_EQ(ScratchDir::read(image), before);

  r = run({"--max-seconds", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tonarc: " + image.string() + ": 2 of 2 samples cut to 5 s\n");
  std::vector<uint8_t> disk = ScratchDir::read(image);
  EXPECT_EQ(toneIn(disk, 0).end.get() - toneIn(disk, 0).start.get(), 150000u);
  EXPECT_EQ(toneIn(disk, 1).loop.get() - toneIn(disk, 1).start.get(),
            1000u);  // the loop kept inside
  EXPECT_EQ(toneIn(disk, 1).loopMode, 0);

  dir.write("d.img", before);
  r = run({"--fit"});
  ASSERT_EQ(r.status, 0) << r.err;
  disk = ScratchDir::read(image);
  // Each in a bank of its own, as long as a bank allows.
  EXPECT_NE(toneIn(disk, 0).entry.bank, toneIn(disk, 1).entry.bank);
  EXPECT_GT(toneIn(disk, 0).end.get(), 200000u);
  EXPECT_LE(toneIn(disk, 0).end.get() + 1, uint32_t{kSamplesPerUnit} * kUnitsPerBank);

  dir.write("d.img", before);
  r = run({"--rate", "15000"});
  ASSERT_EQ(r.status, 0) << r.err;
  disk = ScratchDir::read(image);
  EXPECT_EQ(toneIn(disk, 0).entry.rateCode, 1);
  EXPECT_EQ(toneIn(disk, 0).end.get() - toneIn(disk, 0).start.get(), 120000u);
}

TEST(PatchIn, ProblemsBeforeTheFirstWriteLeaveTheImageAsItWas) {
  ScratchDir dir;
  dir.write("A-C4.wav", wave16(sine(200, 500)));
  dir.write("B-C4.wav", wave16(sine(200, 500)));
  dir.write("NONOTE.wav", wave16(sine(200, 500)));
  const fs::path image = blankImage(dir);
  const std::vector<uint8_t> before = ScratchDir::read(image);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"1", "NONOTE.wav"},
       "{D}/NONOTE.wav: no root key: the file has no instrument data with one, and its name ends "
       "in no note (PIANO-C4.wav, Bass_F#1.aif, 60.wav)"},
      {{"1", "A-C4.wav", "B-C4.wav"},
       "{D}/B-C4.wav: its root key 60 is that of {D}/A-C4.wav too: one file a key"},
      {{"17", "A-C4.wav"}, "{I}: there is no patch 17 (1-16)"},
      {{"1", "GONE-C4.wav"}, "{D}/GONE-C4.wav: cannot open: No such file or directory"},
      {{"1", "A-C4.wav", "x.sfz"}, "an SFZ file is given alone, without other files"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"patch-in", image.string()};
    for (const std::string& a : c.args)
      args.push_back(a.ends_with(".wav") || a.ends_with(".sfz") ? (dir / a).string() : a);
    std::string err = c.err;
    for (auto [key, value] :
         {std::pair{"{I}", image.string()}, std::pair{"{D}", dir.path().string()}}) {
      for (size_t at; (at = err.find(key)) != std::string::npos;) err.replace(at, 3, value);
    }
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1) << err;
    EXPECT_EQ(r.err, "tonarc: " + err + "\n");
    EXPECT_EQ(ScratchDir::read(image), before) << err;
  }
}

// A source over an image file that fails its k-th write, as a disk gone bad.
class FailingWrite final : public BlockSource {
 public:
  FailingWrite(ImageFile file, int k) : file_(std::move(file)), k_(k) {}
  Medium medium() const override { return file_.medium(); }
  std::string name() const override { return file_.name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return file_.read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    if (++writes == k_) return BlockStatus::failed(diskstatus::kBadCrc, first, EIO);
    return file_.write(first, count, in);
  }
  BlockStatus flush() override { return file_.flush(); }
  void discard() override { file_.discard(); }
  bool isFile(const std::filesystem::path& path) const override { return file_.isFile(path); }
  int writes = 0;

 private:
  ImageFile file_;
  int k_;
};

TEST(PatchIn, AWriteThatFailsLeavesTheImageWithNoneOfTheChange) {
  ScratchDir dir;
  dir.write("A-C3.wav", wave16(sine(200, 20000)));
  dir.write("A-C5.wav", wave16(sine(400, 20000)));
  const fs::path image = blankImage(dir);
  const std::vector<uint8_t> before = ScratchDir::read(image);
  // The sample blocks of the two tones' four units (16), the patch area, the
  // directory, the tone area.
  for (int k : {1, 7, 16, 17, 18, 19}) {
    std::ostringstream out, err;
    cli::Environment env;
    env.out = &out;
    env.err = &err;
    env.openSource = [k](const fs::path& path,
                         Access access, LockWait) -> std::variant<std::unique_ptr<BlockSource>, OpenError> {
      auto opened = ImageFile::open(path, systemFileOps(), access);
      if (auto* why = std::get_if<std::string>(&opened))
        return OpenError{OpenError::Kind::Unreadable, *why};
      return std::unique_ptr<BlockSource>(
          std::make_unique<FailingWrite>(std::move(std::get<ImageFile>(opened)), k));
    };
    auto status = cli::runCommandLine(
        {"patch-in", image.string(), "1", (dir / "A-C3.wav").string(), (dir / "A-C5.wav").string()},
        env);
    EXPECT_EQ(std::get<int>(status), 1) << k;
    EXPECT_TRUE(err.str().ends_with(": nothing is written\n")) << k << ": " << err.str();
    EXPECT_EQ(ScratchDir::read(image), before) << k;
  }
  Cli cli;
  EXPECT_EQ(cli.run({"patch-in", image.string(), "1", (dir / "A-C3.wav").string(),
                     (dir / "A-C5.wav").string()})
                .status,
            0);
  EXPECT_NE(ScratchDir::read(image), before);
}

TEST(PatchOut, SfzFilesOfEveryPatchInUseWithTheirWaveFilesWrittenOnce) {
  ScratchDir dir;
  DiskBuilder disk = pureToneDisk();
  // Patch 3 names a ROM tone of the instrument on its upper keys.
  putPatch(disk, 2, "ROM TOO", PatchKeyMode::Normal, 64, {{12, 1}, {100, 0x40}}, {{12, 1}});
  Cli cli;
  cli.memoryImage("pure.img", disk.bytes());
  const fs::path out = dir / "new" / "folder";
  CliResult r = cli.run({"patch-out", "pure.img", "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tonarc: pure.img: patch 3 (ROM TOO): layer 1 keys 100-120 name tone value 64, "
            "no tone of the disk: left out\n");
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{(out / "SPLIT.sfz").string(), (out / "SWITCH.sfz").string(),
                                      (out / "ROMTOO.sfz").string(), (out / "LOW.wav").string(),
                                      (out / "HIGH.wav").string()}));
  EXPECT_EQ(sfzZones(out / "SPLIT.sfz"),
            (std::vector<SfzZone>{{12, 64, 60, "LOW.wav"}, {65, 120, 72, "HIGH.wav"}}));
  const std::string sw = readText(out / "SWITCH.sfz");
  EXPECT_NE(sw.find("// layer 1\n<group>\nlovel=0\nhivel=63\n"), std::string::npos) << sw;
  EXPECT_NE(sw.find("// layer 2\n<group>\nlovel=64\nhivel=127\n"), std::string::npos) << sw;
  const std::string split = readText(out / "SPLIT.sfz");
  EXPECT_NE(split.find("loop_mode=loop_continuous\nloop_start=1000\nloop_end=5999\n"),
            std::string::npos)
      << split;
  EXPECT_NE(
      split.find("sample=HIGH.wav\nlokey=65\nhikey=120\npitch_keycenter=72\nloop_mode=no_loop\n"),
      std::string::npos)
      << split;
  // The WAVE file: 6000 samples, its root and loop in the sampler chunk.
  const std::vector<uint8_t> low = ScratchDir::read(out / "LOW.wav");
  ASSERT_EQ(low.size(), 44u + 12000 + 68);
  EXPECT_EQ(get32(low, 40), 12000u);
  EXPECT_EQ(std::string(low.begin() + 12044, low.begin() + 12048), "smpl");
  EXPECT_EQ(get32(low, 12052 + 12), 60u);         // unity note
  EXPECT_EQ(get32(low, 12052 + 36 + 8), 1000u);   // loop start
  EXPECT_EQ(get32(low, 12052 + 36 + 12), 6000u);  // loop end, as export writes it

  // Again: the files exist, and only --force replaces them.
  r = cli.run({"patch-out", "pure.img", "SPLIT", "-o", out.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tonarc: " + (out / "SPLIT.sfz").string() + ": already exists (--force replaces it)\n");
  r = cli.run({"patch-out", "pure.img", "SPLIT", "-o", out.string(), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = cli.run({"patch-out", "pure.img", "NOSUCH", "-o", out.string()});
  EXPECT_EQ(r.err, "tonarc: pure.img: no patch is named \"NOSUCH\"\n");
  r = cli.run({"patch-out", "pure.img", "-o", (dir / "x.sf2").string(), "--keep-alternate"});
  EXPECT_EQ(r.err, "tonarc: --keep-alternate is for SFZ: SF2 has no alternate loop\n");
}

TEST(PatchOut, ADiskWithoutPatchesInUseGivesAnInstrumentForEachMainTone) {
  ScratchDir dir;
  DiskBuilder disk = pureToneDisk();
  std::memset(disk.sector(sectors::kPatchArea).data(), 0,
              8 * kSectorBytes);  // as the instrument formats it
  Cli cli;
  cli.memoryImage("tones.img", disk.bytes());
  CliResult r = cli.run({"patch-out", "tones.img", "-o", dir.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sfzZones(dir / "LOW.sfz"), (std::vector<SfzZone>{{0, 127, 60, "LOW.wav"}}));
  EXPECT_EQ(sfzZones(dir / "HIGH.sfz"), (std::vector<SfzZone>{{0, 127, 72, "HIGH.wav"}}));
}

TEST(PatchOut, LoopModesAsTheFilesPlayThem) {
  TonePoints samples;
  samples.points = {0, 1, 2, 3, 4, 5, 6, 7};
  samples.loop = SampleSpan{2, 8};
  struct Case {
    ToneLoop mode;
    AlternateLoops alternate;
    bool reverseInFile;
    std::vector<int16_t> points;
    std::optional<SampleSpan> loop;
    bool alternates;
  } cases[] = {
      {ToneLoop::Forward,
       AlternateLoops::Unroll,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7},
       SampleSpan{2, 8},
       false},
      // Forward to 7, back to 3; then the loop begins again at 2.
      {ToneLoop::Alternate,
       AlternateLoops::Unroll,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3},
       SampleSpan{2, 12},
       false},
      {ToneLoop::Alternate,
       AlternateLoops::Keep,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7},
       SampleSpan{2, 8},
       true},
      {ToneLoop::OneShot,
       AlternateLoops::Unroll,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7},
       std::nullopt,
       false},
      {ToneLoop::Reverse,
       AlternateLoops::Unroll,
       true,
       {7, 6, 5, 4, 3, 2, 1, 0},
       std::nullopt,
       false},
      {ToneLoop::Reverse,
       AlternateLoops::Unroll,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7},
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    const PreparedSample p = prepareSample(samples, c.mode, c.alternate, c.reverseInFile);
    EXPECT_EQ(p.points, c.points) << static_cast<int>(c.mode);
    EXPECT_EQ(p.loop, c.loop) << static_cast<int>(c.mode);
    EXPECT_EQ(p.alternate, c.alternates) << static_cast<int>(c.mode);
  }
  EXPECT_EQ(unrolledLoopEnd({2, 8}), 12u);
}

}  // namespace
}  // namespace tonarc::testing
