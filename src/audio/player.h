#pragma once
// Sound played in the background: a thread pumps a stream into a device
// while the caller goes on; a stop is heeded within one pump's frames and
// drops what the device still holds. The sound card is reached through
// ALSA, whose library is loaded the first time something plays, so that a
// program that never plays never loads it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>

#include "audio/sound_stream.h"

namespace tonarc {

// Where frames are heard.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Queues all of the frames, waiting for room; why not.
  virtual std::optional<std::string> write(std::span<const int16_t> frames) = 0;
  // Waits until everything queued is heard, or `stop` turns true.
  virtual void finish(const std::atomic<bool>& stop) = 0;
  // Forgets what is queued, at once.
  virtual void drop() = 0;
};

struct PlayError {
  enum class Kind : uint8_t {
    NoLibrary,  // libasound.so.2 cannot be loaded
    NoDevice,   // no PCM of that name, or no sound card behind it
    Busy,       // another program holds the device
    Failed,     // it refuses the sound's format, or anything else
  };
  Kind kind = Kind::Failed;
  std::string message;  // one line for the user
};

// The ALSA library's file name, which playing loads.
constexpr const char* kAlsaLibrary = "libasound.so.2";
constexpr const char* kDefaultSoundDevice = "default";

// The ALSA PCM of that name ("default", "hw:0", "pipewire", ...), set up
// for 16-bit frames of this rate and channel count (ALSA converts where
// the card takes other ones).
std::variant<std::unique_ptr<AudioDevice>, PlayError> openAlsaDevice(const std::string& name,
                                                                     uint32_t rate, int channels);

class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player() { stop(); }

  // Plays the stream on the device from now on, in the background; what
  // played before is stopped first.
  void start(std::unique_ptr<SoundStream> stream, std::unique_ptr<AudioDevice> device);
  // Opens the ALSA device for the stream and plays it; why not, and then
  // nothing plays.
  std::optional<PlayError> play(std::unique_ptr<SoundStream> stream,
                                const std::string& device = kDefaultSoundDevice);
  // Silences it at once and returns once the device is let go.
  void stop();
  // Until the stream has been heard to its end, or stopped.
  bool playing() const { return running_.load(); }
  // Returns when it has been heard to its end (or stopped).
  void wait();
  // Why the last sound stopped short of its end: the device failed.
  std::optional<std::string> error() const;
  // Frames the last sound gave the device.
  uint64_t framesPlayed() const { return frames_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> frames_{0};
  mutable std::mutex errorLock_;
  std::optional<std::string> error_;
};

}  // namespace tonarc
