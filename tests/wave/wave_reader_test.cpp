/*
 * Builds wave files byte by byte in memory and checks how they are parsed, converted to 16-bit
 * samples and sized for import. Small helpers assemble format bodies and chunks, and each test
 * runs a table of cases through one loop, with SCOPED_TRACE naming the case that fails. Accepted
 * files go through two paths from the same bytes: parseWaveInfo for the header facts, and
 * SoundFile followed by SoundSamples for the sample values. Refused files go through parseWaveInfo
 * alone, and the sizing test starts from a hand-filled WaveInfo with no bytes at all.
 */
#include "wave/wave_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/wave_bytes.h"
#include "wave/sound_file.h"
#include "wave/sound_samples.h"
#include "wave/wave_import.h"

namespace tonarc::testing {
namespace {

// Packs each float as its raw 32-bit pattern, the sample layout of format tag 3. The memcpy takes
// the bits without converting the value and without breaking the aliasing rules, so NaN and
// infinity reach the reader as they are.
std::vector<uint8_t> floats(const std::vector<float>& values) {
  std::vector<uint8_t> bytes;
  for (float f : values) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(bytes, bits);
  }
  return bytes;
}

// A "fmt " body of WAVE_FORMAT_EXTENSIBLE whose subtype GUID begins with `subtype`.
std::vector<uint8_t> extensibleFmt(uint16_t channels, uint16_t bits, uint16_t subtype,
                                   bool standardGuid = true) {
  // The rate is fixed at 44100, which is also the default rate in the first test's table.
  std::vector<uint8_t> b = fmtBody(0xFFFE, channels, 44100, bits);
  // The extension holds 22 bytes: 2 for the valid bits, 4 for the speaker mask and 16 for the
  // GUID, which is the 2-byte subtype plus the 14-byte tail. Adding a field here means changing
  // this count.
  put16(b, 22);
  put16(b, bits);
  // Speaker mask: front centre for mono, front left and right for any other channel count.
  put32(b, channels == 1 ? 0x4 : 0x3);
  put16(b, subtype);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), tail, tail + 14);
  // Changing the last byte leaves the leading subtype intact, so a reader that looked at the first
  // two bytes alone would still take the file for PCM.
  if (!standardGuid) b.back() ^= 0xFF;
  return b;
}

std::vector<uint8_t> file(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunks;
  putChunk(chunks, "fmt ", fmt);
  putChunk(chunks, "data", data);
  return riffWave(chunks);
}

// The first channel's samples, as the import turns them into 16-bit PCM.
std::vector<int16_t> converted(const WaveInfo&, const std::vector<uint8_t>& bytes) {
  auto opened = SoundFile::open(std::make_unique<MemorySource>(bytes));
  if (auto* refused = std::get_if<SoundError>(&opened)) {
    ADD_FAILURE() << refused->message;
    return {};
  }
  auto ready = SoundSamples::open(std::move(std::get<SoundFile>(opened)), ImportOptions{});
  // This refers into `ready`, which must stay alive until the read is done.
  SoundSamples& samples = std::get<SoundSamples>(ready);
  std::vector<int16_t> out(samples.length());
  EXPECT_EQ(samples.read(out), out.size());
  return out;
}

TEST(WaveReader, SampleFormatsBecomeTheFirstChannelIn16Bits) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
    // Matches the 44100 given to fmtBody in the cases below; the two cases with another rate state
    // it.
    uint32_t rate = 44100;
  };
  std::vector<Case> cases;
  cases.push_back({"16-bit mono, the layout this system writes",
                   wave16({0x1234, -2, 32767, -32768}, 30000),
                   {0x1234, -2, 32767, -32768},
                   30000});
  // Other bytes map to (b - 128) * 256: 0x01 gives -127 * 256 = 0x8100 and 0xFF gives 127 * 256 =
  // 0x7F00. By that rule 0x00 would be -32768, but 0 is expected.
  cases.push_back({"8-bit unsigned, 0 taken for silence",
                   wave8({0x00, 0x01, 0x80, 0xFF}, 15000),
                   {0, static_cast<int16_t>(0x8100), 0, 0x7F00},
                   15000});
  // Two frames of left then right: 0x1234 with 0xFFFF, and 0x8000 with 0x0001. The right-hand
  // values must not show up in the result.
  cases.push_back({"16-bit stereo",
                   file(fmtBody(1, 2, 44100, 16), {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0x01, 0x00}),
                   {0x1234, static_cast<int16_t>(0x8000)}});
  cases.push_back({"8-bit stereo",
                   file(fmtBody(1, 2, 44100, 8), {0x90, 0x10, 0x00, 0xFF, 0x7F, 0x80}),
                   {0x1000, 0, static_cast<int16_t>(0xFF00)}});
  // Bytes are little-endian, so 12 34 56 is 0x563412 and its upper 16 bits are 0x5634.
  cases.push_back({"24-bit drops the low byte",
                   file(fmtBody(1, 1, 44100, 24), {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80}),
                   {0x5634, static_cast<int16_t>(0x8000)}});
  cases.push_back(
      {"24-bit stereo",
       file(fmtBody(1, 2, 44100, 24), {0x12, 0x34, 0x56, 1, 2, 3, 0xAA, 0xBB, 0xCC, 4, 5, 6}),
       {0x5634, static_cast<int16_t>(0xCCBB)}});
  cases.push_back({"32-bit drops the low two bytes",
                   file(fmtBody(1, 1, 44100, 32), {0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xFF}),
                   {0x4433, -1}});
  // The scale is 32768: 0.5 gives 16384, while 1.0 would give 32768 and is clipped to 32767. The
  // tiny negative value must give -1, so fractions are rounded down, not towards zero. NaN becomes
  // silence.
  cases.push_back(
      {"float scaled and clipped",
       file(fmtBody(3, 1, 44100, 32), floats({0.5f, -1.0f, 1.0f, 2.0f, -3.0f, 0.0f, -1e-9f,
                                              std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity()})),
       {16384, -32768, 32767, 32767, -32768, 0, -1, 0, 32767}});
  cases.push_back({"float stereo",
                   file(fmtBody(3, 2, 44100, 32), floats({0.25f, 0.9f, -0.25f, 0.9f})),
                   {8192, -8192}});
  cases.push_back({"extensible 16-bit PCM",
                   file(extensibleFmt(1, 16, 1), {0x34, 0x12, 0xCD, 0xAB}),
                   {0x1234, static_cast<int16_t>(0xABCD)}});
  cases.push_back(
      {"extensible float stereo", file(extensibleFmt(2, 32, 3), floats({-0.5f, 0.1f})), {-16384}});
  cases.push_back(
      {"extensible 24-bit", file(extensibleFmt(1, 24, 1), {0x00, 0x00, 0x40}), {0x4000}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveReadResult read = parseWaveInfo(c.bytes);
    // The error message is fetched only if the assertion fails, so std::get<WaveError> is not
    // reached when a WaveInfo is held.
    ASSERT_TRUE(std::holds_alternative<WaveInfo>(read)) << std::get<WaveError>(read).message;
    const WaveInfo& info = std::get<WaveInfo>(read);
    EXPECT_EQ(info.sampleRate, c.rate);
    // Frames are counted, not single samples: a stereo file with four 16-bit values has two
    // frames.
    EXPECT_EQ(info.frames, c.samples.size());
    EXPECT_EQ(converted(info, c.bytes), c.samples);
    EXPECT_FALSE(info.loop.has_value());
  }
}

TEST(WaveReader, ChunksAreFoundWhereverTheyStand) {
  std::vector<uint8_t> data;
  for (int16_t s : {100, 200, 300, 400, 500}) put16(data, static_cast<uint16_t>(s));

  struct Case {
    const char* what;
    std::vector<uint8_t> chunks;
    uint64_t frames;
    std::optional<SampleLoop> loop;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> c;
    // Without the pad byte being skipped, the walk would look for the next chunk at offset 33 of
    // the body instead of 34 and miss "fmt ".
    putChunk(c, "LIST", std::vector<uint8_t>(33, 'x'));  // odd: a pad byte follows
    putChunk(c, "fmt ", fmtBody(1, 1, 22050, 16));
    putChunk(c, "PAD ", std::vector<uint8_t>(1000));
    putChunk(c, "data", data);
    cases.push_back({"LIST and padding before the data", c, 5, std::nullopt});
  }
  {
    std::vector<uint8_t> c;
    // The loop and the data are met before the format here, so the frame count can be worked out
    // only once the walk has reached "fmt ".
    putChunk(c, "smpl", smplBody(1, 4));
    putChunk(c, "data", data);
    putChunk(c, "fmt ", fmtBody(1, 1, 22050, 16));
    cases.push_back({"sampler chunk first, format last", c, 5, SampleLoop{1, 4}});
  }
  {
    std::vector<uint8_t> c;
    std::vector<uint8_t> fmt = fmtBody(1, 1, 22050, 16);
    put16(fmt, 0);  // an 18-byte chunk with an empty extension
    putChunk(c, "fmt ", fmt);
    putChunk(c, "data", data);
    // The chunk is present but declares no loops, which must give the same result as having no
    // sampler chunk.
    putChunk(c, "smpl", smplBody(0, 0, 0));
    cases.push_back({"18-byte format, sampler chunk without loops", c, 5, std::nullopt});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 1, 22050, 16));
    putChunk(c, "data", data);
    putChunk(c, "smpl", smplBody(0xFFFFFFFF, 3));
    cases.push_back({"a loop start of all ones is no loop", c, 5, std::nullopt});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 1, 22050, 16));
    putChunk(c, "data", data);
    // The data header still claims 10 bytes, but 7 remain: 7 / 2 gives 3 whole frames, and the odd
    // byte is dropped.
    c.resize(c.size() - 3);  // the last sample and a half are missing
    cases.push_back({"the file ends inside the data", c, 3, std::nullopt});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 1, 22050, 16));
    putChunk(c, "data", data);
    putChunk(c, "smpl", smplBody(2, 5));
    // A chunk whose size runs past the end of the file ends the walk.
    putTag(c, "junk");
    // Only this 8-byte header exists, with no body. What was found before it, including the loop,
    // must still count.
    put32(c, 0x7FFFFFFF);
    cases.push_back({"a chunk that claims more than the file holds", c, 5, SampleLoop{2, 5}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = riffWave(c.chunks);
    WaveReadResult read = parseWaveInfo(bytes);
    ASSERT_TRUE(std::holds_alternative<WaveInfo>(read)) << std::get<WaveError>(read).message;
    const WaveInfo& info = std::get<WaveInfo>(read);
    EXPECT_EQ(info.sampleRate, 22050u);
    EXPECT_EQ(info.frames, c.frames);
    std::vector<int16_t> want = {100, 200, 300, 400, 500};
    // Shortens the expected samples to 3 for the cut-off file and leaves the others at 5.
    want.resize(c.frames);
    EXPECT_EQ(converted(info, bytes), want);
    // Has to be fatal, since the lines below dereference info.loop whenever the case expects a
    // loop.
    ASSERT_EQ(info.loop.has_value(), c.loop.has_value());
    if (c.loop) {
      EXPECT_EQ(info.loop->start, c.loop->start);
      EXPECT_EQ(info.loop->end, c.loop->end);
    }
  }
}

// Checks both the kind and the exact message, because several refusals share a text: NotRiff and
// NotWave read the same to the user, and a format chunk that is too short is NoFormat or BadFormat
// depending on what is missing.
TEST(WaveReader, RefusesWhatItCannotReadWithAReason) {
  using Kind = WaveError::Kind;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Kind kind;
    std::string message;
  };
  std::vector<uint8_t> twoSamples = {1, 2, 3, 4};
  // Put together by hand because riffWave makes files of the WAVE form. The size of 4 covers just
  // the form tag.
  std::vector<uint8_t> avi;
  putTag(avi, "RIFF");
  put32(avi, 4);
  putTag(avi, "AVI ");
  std::vector<uint8_t> noFormat, noData, badAlign, noChannels, shortFormat;
  putChunk(noFormat, "data", twoSamples);
  putChunk(noData, "fmt ", fmtBody(1, 1, 8000, 16));
  std::vector<uint8_t> align = fmtBody(1, 1, 8000, 16);
  // Offset 12 is the low byte of the frame size, which would be 1 channel * 2 bytes = 2.
  align[12] = 4;  // four bytes per frame for one 16-bit channel
  putChunk(badAlign, "fmt ", align);
  putChunk(badAlign, "data", twoSamples);
  std::vector<uint8_t> zero = fmtBody(1, 1, 8000, 16);
  // Offset 2 is the low byte of the channel count, turning 1 into 0.
  zero[2] = 0;
  putChunk(noChannels, "fmt ", zero);
  putChunk(noChannels, "data", twoSamples);
  // Two bytes short of the 16 that a plain format body takes.
  putChunk(shortFormat, "fmt ", std::vector<uint8_t>(14, 1));
  putChunk(shortFormat, "data", twoSamples);
  // Carries the extensible tag but stops after the 16 basic bytes, so there is no subtype to read.
  std::vector<uint8_t> extShort = fmtBody(0xFFFE, 1, 8000, 16);

  // Format numbers appear in decimal in the messages, so 0x11 is reported as 17. For extensible
  // files the number comes from the subtype, as the second mu-law case shows with 7. The 64-bit
  // and 40-bit cases hold two whole frames each, which leaves the sample width as the reason for
  // refusal.
  const Case cases[] = {
      {"empty file", {}, Kind::NotRiff, "File is not a Microsoft Wavefile!"},
      {"not RIFF", std::vector<uint8_t>(64, 'R'), Kind::NotRiff,
       "File is not a Microsoft Wavefile!"},
      {"RIFF of another form", avi, Kind::NotWave, "File is not a Microsoft Wavefile!"},
      {"mu-law", file(fmtBody(7, 1, 8000, 8), twoSamples), Kind::Unsupported,
       "Compressed wave (format 7): only PCM and float can be read!"},
      {"IMA ADPCM", file(fmtBody(0x11, 1, 8000, 4), twoSamples), Kind::Unsupported,
       "Compressed wave (format 17): only PCM and float can be read!"},
      {"extensible with a foreign subtype", file(extensibleFmt(1, 16, 1, false), twoSamples),
       Kind::Unsupported, "Unknown wave sample format: only PCM and float can be read!"},
      {"extensible mu-law", file(extensibleFmt(1, 8, 7), twoSamples), Kind::Unsupported,
       "Compressed wave (format 7): only PCM and float can be read!"},
      {"extensible without its extension", file(extShort, twoSamples), Kind::BadFormat,
       "Wave format chunk is too short!"},
      {"64-bit float", file(fmtBody(3, 1, 8000, 64), std::vector<uint8_t>(16)), Kind::Unsupported,
       "64-bit float waves cannot be read!"},
      {"40-bit integer", file(fmtBody(1, 1, 8000, 40), std::vector<uint8_t>(10)), Kind::Unsupported,
       "40-bit waves cannot be read!"},
      {"no format chunk", riffWave(noFormat), Kind::NoFormat, "Wave file has no format chunk!"},
      {"format chunk too short", riffWave(shortFormat), Kind::NoFormat,
       "Wave format chunk is too short!"},
      {"no data chunk", riffWave(noData), Kind::NoData, "Wave file has no sample data!"},
      {"frame size that does not fit", riffWave(badAlign), Kind::BadFormat,
       "Wave format chunk is damaged!"},
      {"no channels", riffWave(noChannels), Kind::BadFormat, "Wave format chunk is damaged!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveReadResult read = parseWaveInfo(c.bytes);
    // Fatal, because std::get would throw below if the file had been accepted.
    ASSERT_TRUE(std::holds_alternative<WaveError>(read));
    EXPECT_EQ(std::get<WaveError>(read).kind, c.kind);
    EXPECT_EQ(std::get<WaveError>(read).message, c.message);
  }
}

// Sizes are in bytes of 16-bit mono, two per frame, while loop positions are in frames. A usable
// loop inside the data cuts it at the loop end: 800 frames give 1600 bytes. An end past the data
// keeps the start but cuts nothing.
TEST(WaveImportSizing, LoopCutsTheDataOnlyWhenItLiesWithinIt) {
  struct Case {
    const char* what;
    uint64_t frames;
    std::optional<SampleLoop> loop;
    uint64_t size;
    std::optional<uint32_t> loopStart;
  };
  // A start equal to the frame count is still kept, as with 2000 of 2000, but 3000 is dropped. The
  // loop {0, 0} is dropped too; cutting at its end would leave no data. Whenever the loop is
  // dropped, the full 4000 bytes remain.
  const Case cases[] = {
      {"no loop", 2000, std::nullopt, 4000, std::nullopt},
      {"loop inside: cut at its end", 2000, SampleLoop{100, 800}, 1600, 100},
      {"loop end past the data", 2000, SampleLoop{100, 5000}, 4000, 100},
      {"loop from the slot after the data", 2000, SampleLoop{2000, 2000}, 4000, 2000},
      {"loop start past its end", 2000, SampleLoop{900, 800}, 4000, std::nullopt},
      {"loop start past the data", 2000, SampleLoop{3000, 4000}, 4000, std::nullopt},
      {"loop of nothing at the start", 2000, SampleLoop{0, 0}, 4000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveInfo info;
    info.frames = c.frames;
    info.loop = c.loop;
    ImportSizing sizing = sizeForImport(info);
    // fileSize keeps the uncut length even when the loop shortens `size`: 4000 against 1600 in the
    // second case.
    EXPECT_EQ(sizing.fileSize, 2 * c.frames);
    EXPECT_EQ(sizing.size, c.size);
    EXPECT_EQ(sizing.loopStart, c.loopStart);
  }
}

}  // namespace
}  // namespace tonarc::testing
