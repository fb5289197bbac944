// How the import takes a file's samples: resampled or kept, one channel or
// a mix, each asked once an import at the first file it matters for.

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/wave_bytes.h"
#include "tones/import.h"
#include "tones/tone_volumes.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> waveOf(uint32_t rate, uint16_t channels, int frames) {
  std::vector<uint8_t> chunks, data;
  putChunk(chunks, "fmt ", fmtBody(1, channels, rate, 16));
  for (int i = 0; i < frames * channels; ++i) put16(data, static_cast<uint16_t>(i * 37));
  putChunk(chunks, "data", data);
  return riffWave(chunks);
}

// Every file in turn, a log of the rate and channel questions.
struct AnsweredImport : ImportQuestions {
  std::vector<std::filesystem::path> files;
  RateChoice rate = RateChoice::To30k;
  ChannelChoice channels = ChannelChoice::First;
  std::vector<std::string> asked;

  BankChoice chooseBank(const MemoryCount&) override { return BankChoice::A; }
  std::optional<std::filesystem::path> chooseFile(int index) override {
    if (index >= static_cast<int>(files.size())) return std::nullopt;
    return files[static_cast<size_t>(index)];
  }
  RateChoice chooseRate(const std::filesystem::path& file, const SoundInfo& info) override {
    asked.push_back("rate of " + file.filename().string() + " at " +
                    std::to_string(info.sampleRate));
    return rate;
  }
  ChannelChoice chooseChannels(const std::filesystem::path& file, const SoundInfo& info) override {
    asked.push_back("channels of " + file.filename().string() + ": " +
                    std::to_string(info.channels));
    return channels;
  }
  CutChoice askCut(const ImportEntry&, uint64_t) override { return CutChoice::Cancel; }
  NextChoice askNextOrCreate(int chosen) override {
    return chosen < static_cast<int>(files.size()) ? NextChoice::Next : NextChoice::Create;
  }
  BadFileChoice askBadFile(const ImportFileProblem&) override { return BadFileChoice::Stop; }
};

TEST(ImportOptions, EachQuestionOnceAtTheFirstFileItMattersFor) {
  ScratchDir dir;
  ScriptedPrompts prompts;
  struct Case {
    RateChoice rate;
    ChannelChoice channels;
    std::vector<uint32_t> samples;  // of the three tones
    std::vector<int> rateCodes;
  };
  // 0.1 s at 30 kHz mono, at 44.1 kHz stereo, at 48 kHz mono.
  const Case cases[] = {
      {RateChoice::To30k, ChannelChoice::First, {3000, 3000, 3000}, {0, 0, 0}},
      {RateChoice::To15k, ChannelChoice::Mix, {3000, 1500, 1500}, {0, 1, 1}},
      {RateChoice::Keep, ChannelChoice::First, {3000, 4410, 4800}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    MemoryVolume volume = openMemory(disk, prompts);
    AnsweredImport questions;
    questions.files = {dir.write("A.WAV", waveOf(30000, 1, 3000)),
                       dir.write("B.WAV", waveOf(44100, 2, 4410)),
                       dir.write("C.WAV", waveOf(48000, 1, 4800))};
    questions.rate = c.rate;
    questions.channels = c.channels;
    ImportReport report = importWaveFiles(*volume, 0, questions);
    ASSERT_EQ(report.status, ImportReport::Status::Imported);
    EXPECT_EQ(questions.asked,
              (std::vector<std::string>{"rate of B.WAV at 44100", "channels of B.WAV: 2"}));
    ASSERT_EQ(report.tones.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(report.tones[k].samples, c.samples[k]) << k;
      EXPECT_EQ(report.tones[k].rateCode, c.rateCodes[k]) << k;
    }
  }
}

TEST(ImportOptions, CancelAtARateQuestionWritesNothing) {
  ScratchDir dir;
  ScriptedPrompts prompts;
  DiskBuilder disk;
  MemoryVolume volume = openMemory(disk, prompts);
  AnsweredImport questions;
  questions.files = {dir.write("B.WAV", waveOf(44100, 1, 100))};
  questions.rate = RateChoice::Cancel;
  ImportReport report = importWaveFiles(*volume, 0, questions);
  EXPECT_EQ(report.status, ImportReport::Status::Cancelled);
  EXPECT_EQ(report.cancelledAt, ImportQuestion::Rate);
  EXPECT_EQ(volume.blocks->writes, 0);
}

}  // namespace
}  // namespace tonarc::testing
