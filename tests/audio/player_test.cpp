// Playing in the background: the caller goes on at once, a stop silences
// the sound within a pump's frames, and what the device refuses ends it.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "audio/player.h"
#include "audio/tone_sound.h"

namespace tonarc::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A device that takes frames as fast as a sound card of 30 kHz would.
struct DeviceLog {
  std::mutex lock;
  uint64_t frames = 0;
  int finished = 0;
  int dropped = 0;
};

class PacedDevice final : public AudioDevice {
 public:
  PacedDevice(DeviceLog& log, std::optional<uint64_t> failAfter = std::nullopt)
      : log_(log), failAfter_(failAfter) {}
  std::optional<std::string> write(std::span<const int16_t> frames) override {
    {
      std::lock_guard hold(log_.lock);
      if (failAfter_ && log_.frames >= *failAfter_) return std::string("unplugged");
      log_.frames += frames.size();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(frames.size() * 1000000 / 30000));
    return std::nullopt;
  }
  void finish(const std::atomic<bool>&) override {
    std::lock_guard hold(log_.lock);
    ++log_.finished;
  }
  void drop() override {
    std::lock_guard hold(log_.lock);
    ++log_.dropped;
  }

 private:
  DeviceLog& log_;
  std::optional<uint64_t> failAfter_;
};

std::unique_ptr<SoundStream> held(double seconds) {
  ToneSound sound;
  sound.start = 0;
  sound.end = 3000;
  sound.loop = 0;
  sound.loopMode = LoopMode::Forward;
  sound.origTone = 60;
  Note note;
  note.seconds = seconds;
  std::vector<Voice> voices{{std::make_shared<const std::vector<int16_t>>(3000, 1000), sound, 1.0}};
  return std::make_unique<NoteStream>(std::move(voices), note);
}

TEST(Player, StartsWithoutWaitingAndStopsAtOnce) {
  DeviceLog log;
  Player player;
  const auto begun = Clock::now();
  player.start(held(60.0), std::make_unique<PacedDevice>(log));
  EXPECT_LT(Clock::now() - begun, milliseconds(200));
  EXPECT_TRUE(player.playing());
  std::this_thread::sleep_for(milliseconds(100));
  const auto stopping = Clock::now();
  player.stop();
  EXPECT_LT(Clock::now() - stopping, milliseconds(250));
  EXPECT_FALSE(player.playing());
  std::lock_guard hold(log.lock);
  EXPECT_LT(log.frames, 30000u);  // far from the minute asked for
  EXPECT_EQ(log.dropped, 1);      // what the card still held is dropped
  EXPECT_EQ(log.finished, 0);
}

TEST(Player, ASoundHeardToItsEndIsFinishedNotDropped) {
  DeviceLog log;
  Player player;
  player.start(held(0.1), std::make_unique<PacedDevice>(log));
  player.wait();
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.framesPlayed(), 3000u);
  EXPECT_FALSE(player.error());
  std::lock_guard hold(log.lock);
  EXPECT_EQ(log.frames, 3000u);
  EXPECT_EQ(log.finished, 1);
  EXPECT_EQ(log.dropped, 0);
}

TEST(Player, ADeviceThatFailsEndsTheSoundWithItsReason) {
  DeviceLog log;
  Player player;
  player.start(held(1.0), std::make_unique<PacedDevice>(log, 2048));
  player.wait();
  EXPECT_EQ(player.error(), "unplugged");
  EXPECT_EQ(player.framesPlayed(), 2048u);
  std::lock_guard hold(log.lock);
  EXPECT_EQ(log.dropped, 1);
}

TEST(Player, ANewSoundStopsTheOneBefore) {
  DeviceLog first, second;
  Player player;
  player.start(held(60.0), std::make_unique<PacedDevice>(first));
  std::this_thread::sleep_for(milliseconds(50));
  player.start(held(0.05), std::make_unique<PacedDevice>(second));
  player.wait();
  std::lock_guard a(first.lock);
  std::lock_guard b(second.lock);
  EXPECT_EQ(first.dropped, 1);
  EXPECT_EQ(second.frames, 1500u);
  EXPECT_FALSE(player.error());
}

}  // namespace
}  // namespace tonarc::testing
