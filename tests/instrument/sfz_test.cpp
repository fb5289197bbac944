#include "instrument/sfz.h"

#include <gtest/gtest.h>

#include <map>

#include "instrument/multisample.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"

namespace tonarc {
namespace {

using testing::ScratchDir;

// The regions' opcodes as name=value, the last of each name.
std::vector<std::map<std::string, std::string>> regionsOf(std::string_view text) {
  auto parsed = parseSfz(text);
  if (auto* error = std::get_if<SfzError>(&parsed)) {
    ADD_FAILURE() << error->describe();
    return {};
  }
  std::vector<std::map<std::string, std::string>> regions;
  for (const SfzRegion& region : std::get<SfzDocument>(parsed).regions) {
    std::map<std::string, std::string> opcodes;
    for (const SfzOpcode& op : region.opcodes) opcodes[op.name] = op.value;
    if (!region.defaultPath.empty()) opcodes["(default_path)"] = region.defaultPath;
    regions.push_back(opcodes);
  }
  return regions;
}

using Opcodes = std::map<std::string, std::string>;

TEST(SfzReader, OpcodesInheritanceDefinesCommentsAndThePath) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<Opcodes> regions;
  } cases[] = {
      {"opcodes on one line and on several",
       "<region> sample=a.wav lokey=10 hikey=20\n<region>\nsample=b.wav\nkey=c4\n",
       {{{"sample", "a.wav"}, {"lokey", "10"}, {"hikey", "20"}},
        {{"sample", "b.wav"}, {"key", "c4"}}}},
      {"a sample's name with blanks ends at the next opcode",
       "<region> sample=My Piano C4.wav lokey=60\t hikey=61",
       {{{"sample", "My Piano C4.wav"}, {"lokey", "60"}, {"hikey", "61"}}}},
      {"group, master and global give their opcodes; the region's own win",
       "<global> volume=-3 tune=5\n<master> tune=7\n<group> lovel=64 volume=-6\n"
       "<region> sample=a.wav\n<region> sample=b.wav volume=0\n",
       {{{"volume", "-6"}, {"tune", "7"}, {"lovel", "64"}, {"sample", "a.wav"}},
        {{"volume", "0"}, {"tune", "7"}, {"lovel", "64"}, {"sample", "b.wav"}}}},
      {"a new group forgets the last; a new master forgets its groups",
       "<group> lovel=64\n<region> sample=a.wav\n<group> hivel=63\n<region> sample=b.wav\n"
       "<master> tune=1\n<region> sample=c.wav\n",
       {{{"lovel", "64"}, {"sample", "a.wav"}},
        {{"hivel", "63"}, {"sample", "b.wav"}},
        {{"tune", "1"}, {"sample", "c.wav"}}}},
      {"comments of both kinds, across lines and between opcodes",
       "// a piano\n<region> /* the low one */ sample=a.wav // lokey=1\n/* <region>\nsample=x.wav "
       "*/"
       "<region> sample=b.wav\n",
       {{{"sample", "a.wav"}}, {{"sample", "b.wav"}}}},
      {"#define, the longer name first",
       "#define $KEY 60\n#define $KEYHI 72\n<region> sample=a.wav lokey=$KEY hikey=$KEYHI\n",
       {{{"sample", "a.wav"}, {"lokey", "60"}, {"hikey", "72"}}}},
      {"default_path from the control header, as it stood when the region began",
       "<control> default_path=samples/\n<region> sample=a.wav\n<control> default_path=other\\\n"
       "<region> sample=b.wav\n",
       {{{"sample", "a.wav"}, {"(default_path)", "samples/"}},
        {{"sample", "b.wav"}, {"(default_path)", "other\\"}}}},
      {"the opcodes of other headers are passed over",
       "<curve> curve_index=1 v000=0\n<region> sample=a.wav\n<effect> type=reverb\n",
       {{{"sample", "a.wav"}}}},
      {"Windows line ends",
       "<region> sample=a.wav\r\nlokey=5\r\n",
       {{{"sample", "a.wav"}, {"lokey", "5"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(regionsOf(c.text), c.regions) << c.what;
}

TEST(SfzReader, ErrorsSayTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"<region> sample=a.wav\nlokey 60\n", 2, "'lokey' is no opcode (name=value)"},
      {"\n\n<region\n", 3, "a header without its '>'"},
      {"#include \"other.sfz\"\n", 1, "#include is not followed: give the instrument as one file"},
      {"#define KEY 60\n", 1, "#define needs a $NAME and a value"},
      {"<control> octave_offset=up\n", 1, "octave_offset=up is no number"},
  };
  for (const Case& c : cases) {
    auto parsed = parseSfz(c.text);
    ASSERT_TRUE(std::holds_alternative<SfzError>(parsed)) << c.text;
    EXPECT_EQ(std::get<SfzError>(parsed).line, c.line) << c.text;
    EXPECT_EQ(std::get<SfzError>(parsed).message, c.message) << c.text;
  }
}

TEST(SfzReader, KeysAsNumbersAndNotesWithTheControlOffsets) {
  auto parsed = parseSfz("<control> octave_offset=1 note_offset=-2\n<region> sample=a.wav");
  const SfzDocument& document = std::get<SfzDocument>(parsed);
  EXPECT_EQ(sfzKey(document, "c4"), 70);
  EXPECT_EQ(sfzKey(document, "60"), 70);
  EXPECT_EQ(sfzKey(document, "g9"), std::nullopt);
  EXPECT_EQ(sfzKey(SfzDocument{}, "f#2"), 42);
  EXPECT_EQ(sfzKey(SfzDocument{}, "note"), std::nullopt);
}

TEST(SfzWriter, WhatItWritesReadsBack) {
  const std::string text = writeSfz(
      "PIANO", {{"group", "layer 1", {{"lovel", "0"}, {"hivel", "63"}}},
                {"region", "", {{"sample", "LOW C.wav"}, {"lokey", "12"}, {"tune", "-5"}}}});
  EXPECT_EQ(text,
            "// PIANO\n\n// layer 1\n<group>\nlovel=0\nhivel=63\n\n<region>\nsample=LOW C.wav\n"
            "lokey=12\ntune=-5\n");
  EXPECT_EQ(regionsOf(text), (std::vector<Opcodes>{{{"lovel", "0"},
                                                    {"hivel", "63"},
                                                    {"sample", "LOW C.wav"},
                                                    {"lokey", "12"},
                                                    {"tune", "-5"}}}));
  EXPECT_EQ(sfzNumber(0.5), "0.5");
  EXPECT_EQ(sfzNumber(-0.0001), "0");
  EXPECT_EQ(sfzNumber(12.0), "12");
}

// A folder of short WAVE files for the SFZ's regions.
struct SfzFolder {
  ScratchDir dir;
  SfzFolder() {
    std::vector<int16_t> samples(3000, 1000);
    for (const char* name : {"low.wav", "high.wav", "soft.wav", "loud.wav"}) {
      dir.write(name, testing::wave16(samples, 30000, 100, 2000));
    }
  }
  std::variant<Multisample, MultisampleProblem> read(const std::string& text) {
    return multisampleFromSfz(text, dir.path(), "pad.sfz");
  }
};

TEST(SfzMultisample, RegionsGiveRootsKeyRangesLoopsAndTwoVelocityLayers) {
  SfzFolder folder;
  auto read = folder.read(
      "<group> hivel=63\n"
      "<region> sample=low.wav lokey=a0 hikey=b3 pitch_keycenter=48 loop_start=10 loop_end=1009\n"
      "<region> sample=high.wav lokey=c4 hikey=c8 pitch_keycenter=72 loop_mode=no_loop\n"
      "<group> lovel=64\n"
      "<region> sample=loud.wav key=60\n");
  ASSERT_TRUE(std::holds_alternative<Multisample>(read))
      << std::get<MultisampleProblem>(read).message;
  const Multisample& m = std::get<Multisample>(read);
  EXPECT_EQ(m.name, "pad");
  EXPECT_EQ(m.mode, PatchKeyMode::VSwitch);
  EXPECT_EQ(m.threshold, 64);
  ASSERT_EQ(m.tones.size(), 3u);
  EXPECT_EQ(m.tones[0].rootKey, 48);
  ASSERT_TRUE(m.tones[0].info.loop);
  // SFZ's loop end is its last point; the tone's is the point after it.
  EXPECT_EQ(m.tones[0].info.loop->start, 10u);
  EXPECT_EQ(m.tones[0].info.loop->end, 1010u);
  EXPECT_EQ(m.tones[1].rootKey, 72);
  EXPECT_FALSE(m.tones[1].info.loop);
  EXPECT_EQ(m.tones[2].rootKey, 60);
  ASSERT_TRUE(m.tones[2].info.loop);  // the file's own
  EXPECT_EQ(m.tones[2].info.loop->start, 100u);
  EXPECT_EQ(m.zones, (std::vector<Zone>{{0, 21, 59, 0}, {0, 60, 108, 1}, {1, 60, 60, 2}}));
}

TEST(SfzMultisample, AThirdVelocityLayerIsRefusedWithItsLine) {
  SfzFolder folder;
  auto read = folder.read(
      "<region> sample=soft.wav hivel=40\n"
      "<region> sample=loud.wav lovel=41 hivel=90\n"
      "\n"
      "<region> sample=high.wav lovel=91\n");
  ASSERT_TRUE(std::holds_alternative<MultisampleProblem>(read));
  EXPECT_EQ(std::get<MultisampleProblem>(read).message,
            "pad.sfz: line 4: a third velocity layer (lovel=91 hivel=127): a patch has two");
}

TEST(SfzMultisample, ProblemsOfTheRegionsSayTheirLines) {
  SfzFolder folder;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<region> lokey=60\n", "pad.sfz: line 1: a region without a sample"},
      {"\n<region> sample=gone.wav\n", "pad.sfz: line 2: "},
      {"<region> sample=low.wav lokey=z9\n", "pad.sfz: line 1: lokey=z9 is no key"},
      {"<region> sample=low.wav loop_start=50 loop_end=20\n",
       "pad.sfz: line 1: the loop ends before it begins"},
      {"", "pad.sfz: no <region>"},
  };
  for (const Case& c : cases) {
    auto read = folder.read(c.text);
    ASSERT_TRUE(std::holds_alternative<MultisampleProblem>(read)) << c.text;
    EXPECT_TRUE(std::get<MultisampleProblem>(read).message.starts_with(c.message))
        << std::get<MultisampleProblem>(read).message;
  }
}

// The root key in a file's instrument data: a WAVE file's sampler chunk, an
// AIFF file's base note; none without such data.
TEST(SoundFileRoots, TheInstrumentDataOfWaveAndAiff) {
  ScratchDir dir;
  std::vector<uint8_t> wave = testing::wave16(std::vector<int16_t>(100, 0), 30000, 10, 90);
  wave[wave.size() - 60 + 12] = 67;  // the unity note of the sampler chunk, which is last
  dir.write("looped.wav", wave);
  dir.write("plain.wav", testing::wave16(std::vector<int16_t>(100, 0)));
  // An AIFF file by hand: COMM, INST with base note 50, SSND of 100 frames.
  auto be = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  std::vector<uint8_t> chunks;
  auto chunk = [&](const char* tag, const std::vector<uint8_t>& body) {
    chunks.insert(chunks.end(), tag, tag + 4);
    be(chunks, static_cast<uint32_t>(body.size()), 4);
    chunks.insert(chunks.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> comm;
  be(comm, 1, 2);
  be(comm, 100, 4);
  be(comm, 16, 2);
  for (uint8_t b : {0x40, 0x0D, 0xEA, 0x60, 0, 0, 0, 0, 0, 0})
    comm.push_back(b);  // 30000 as 80 bits
  chunk("COMM", comm);
  chunk("INST", {50, 0, 0, 127, 1, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> ssnd(8 + 200, 0);
  chunk("SSND", ssnd);
  std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
  be(file, static_cast<uint32_t>(4 + chunks.size()), 4);
  file.insert(file.end(), {'A', 'I', 'F', 'F'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  const std::filesystem::path aiff = dir.write("based.aif", file);
  EXPECT_EQ(rootKeyOfSoundFile(dir / "looped.wav"), 67);
  EXPECT_EQ(rootKeyOfSoundFile(dir / "plain.wav"), std::nullopt);
  EXPECT_EQ(rootKeyOfSoundFile(aiff), 50);
  EXPECT_EQ(rootKeyOfSoundFile(dir / "gone.wav"), std::nullopt);
}

}  // namespace
}  // namespace tonarc
