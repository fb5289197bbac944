#include "audio/player.h"

#include <cerrno>
#include <chrono>

#include "media/shared_library.h"

namespace tonarc {

namespace {

// The few calls of ALSA's C interface this program makes, declared here so
// that building needs no ALSA headers and the program no link to the
// library; the interface has been stable since ALSA 1.0.
struct snd_pcm_t;
using snd_pcm_sframes_t = long;
using snd_pcm_uframes_t = unsigned long;
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
constexpr int kStreamPlayback = 0;           // SND_PCM_STREAM_PLAYBACK
constexpr int kFormatS16Le = 2;              // SND_PCM_FORMAT_S16_LE
constexpr int kAccessRwInterleaved = 3;      // SND_PCM_ACCESS_RW_INTERLEAVED
constexpr int kOpenNonblock = 1;             // SND_PCM_NONBLOCK
constexpr int kStateDraining = 5;            // SND_PCM_STATE_DRAINING
constexpr unsigned kLatencyMicroseconds = 100000;

struct AlsaCalls {
  int (*pcmOpen)(snd_pcm_t**, const char*, int, int);
  int (*pcmClose)(snd_pcm_t*);
  int (*pcmSetParams)(snd_pcm_t*, int, int, unsigned, unsigned, int, unsigned);
  int (*pcmNonblock)(snd_pcm_t*, int);
  snd_pcm_sframes_t (*pcmWritei)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
  int (*pcmRecover)(snd_pcm_t*, int, int);
  int (*pcmWait)(snd_pcm_t*, int);
  int (*pcmDrain)(snd_pcm_t*);
  int (*pcmDrop)(snd_pcm_t*);
  int (*pcmState)(snd_pcm_t*);
  const char* (*strerror)(int);
  int (*setErrorHandler)(ErrorHandler);
};

// ALSA's own complaints go to stderr unless a handler takes them: the
// program says in one line what went wrong instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// The library, loaded on the first call and kept: the loader counts its
// loads, so a second dlopen costs nothing, and it is never unloaded, since
// its plugins may keep threads of their own.
std::optional<AlsaCalls> loadAlsa() {
  auto opened = SharedLibrary::open(kAlsaLibrary, "ALSA");
  auto* library = std::get_if<SharedLibrary>(&opened);
  if (library == nullptr) return std::nullopt;
  AlsaCalls c{};
  library->resolve("snd_pcm_open", c.pcmOpen);
  library->resolve("snd_pcm_close", c.pcmClose);
  library->resolve("snd_pcm_set_params", c.pcmSetParams);
  library->resolve("snd_pcm_nonblock", c.pcmNonblock);
  library->resolve("snd_pcm_writei", c.pcmWritei);
  library->resolve("snd_pcm_recover", c.pcmRecover);
  library->resolve("snd_pcm_wait", c.pcmWait);
  library->resolve("snd_pcm_drain", c.pcmDrain);
  library->resolve("snd_pcm_drop", c.pcmDrop);
  library->resolve("snd_pcm_state", c.pcmState);
  library->resolve("snd_strerror", c.strerror);
  library->resolve("snd_lib_error_set_handler", c.setErrorHandler);
  if (!library->missing.empty()) return std::nullopt;
  c.setErrorHandler(quiet);
  return c;
}

class AlsaDevice final : public AudioDevice {
 public:
  AlsaDevice(const AlsaCalls& calls, snd_pcm_t* pcm, int channels)
      : alsa_(calls), pcm_(pcm), channels_(static_cast<size_t>(channels)) {}
  ~AlsaDevice() override { alsa_.pcmClose(pcm_); }

  std::optional<std::string> write(std::span<const int16_t> frames) override {
    const int16_t* at = frames.data();
    auto left = static_cast<snd_pcm_uframes_t>(frames.size() / channels_);
    while (left > 0) {
      snd_pcm_sframes_t n = alsa_.pcmWritei(pcm_, at, left);
      if (n == -EAGAIN) {
        alsa_.pcmWait(pcm_, 100);
        continue;
      }
      if (n < 0) {
        // An underrun (the machine was busy) or a suspend: start again.
        const int recovered = alsa_.pcmRecover(pcm_, static_cast<int>(n), 1);
        if (recovered < 0) return std::string("the sound stopped: ") + alsa_.strerror(recovered);
        continue;
      }
      at += static_cast<size_t>(n) * channels_;
      left -= static_cast<snd_pcm_uframes_t>(n);
    }
    return std::nullopt;
  }

  void finish(const std::atomic<bool>& stop) override {
    // Draining without blocking, so that a stop can still cut it short.
    alsa_.pcmNonblock(pcm_, 1);
    alsa_.pcmDrain(pcm_);
    // What is queued lasts the latency asked for; a device that takes much
    // longer to play it out is not waited for.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(kLatencyMicroseconds) + std::chrono::seconds(2);
    while (alsa_.pcmState(pcm_) == kStateDraining) {
      if (stop.load() || std::chrono::steady_clock::now() > deadline) {
        alsa_.pcmDrop(pcm_);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void drop() override { alsa_.pcmDrop(pcm_); }

 private:
  AlsaCalls alsa_;
  snd_pcm_t* pcm_;
  size_t channels_;
};

// The device sink of a pump, counting what it is given.
class DeviceSink final : public SoundSink {
 public:
  DeviceSink(AudioDevice& device, std::atomic<uint64_t>& frames, int channels)
      : device_(device), frames_(frames), channels_(static_cast<size_t>(channels)) {}
  std::optional<std::string> write(std::span<const int16_t> frames) override {
    auto error = device_.write(frames);
    if (!error) frames_ += frames.size() / channels_;
    return error;
  }

 private:
  AudioDevice& device_;
  std::atomic<uint64_t>& frames_;
  size_t channels_;
};

}  // namespace

std::variant<std::unique_ptr<AudioDevice>, PlayError> openAlsaDevice(const std::string& name,
                                                                     uint32_t rate, int channels) {
  std::optional<AlsaCalls> alsa = loadAlsa();
  if (!alsa) {
    return PlayError{PlayError::Kind::NoLibrary,
                     std::string("no sound: the ALSA library ") + kAlsaLibrary +
                         " cannot be loaded (Debian package libasound2)"};
  }
  const std::string quoted = "\"" + name + "\"";
  snd_pcm_t* pcm = nullptr;
  // Opened without waiting: a device another program holds says so at
  // once instead of holding this one up.
  int e = alsa->pcmOpen(&pcm, name.c_str(), kStreamPlayback, kOpenNonblock);
  if (e == -EBUSY || e == -EAGAIN) {
    return PlayError{PlayError::Kind::Busy,
                     "the sound device " + quoted + " is busy: another program holds it"};
  }
  if (e == -ENOENT || e == -ENODEV || e == -ENXIO) {
    return PlayError{PlayError::Kind::NoDevice, "no sound device " + quoted + " (ALSA: " +
                                                    alsa->strerror(e) + ")"};
  }
  if (e < 0) {
    return PlayError{PlayError::Kind::Failed,
                     "the sound device " + quoted + " cannot be opened: " + alsa->strerror(e)};
  }
  alsa->pcmNonblock(pcm, 0);
  e = alsa->pcmSetParams(pcm, kFormatS16Le, kAccessRwInterleaved, static_cast<unsigned>(channels),
                         rate, 1, kLatencyMicroseconds);
  if (e < 0) {
    alsa->pcmClose(pcm);
    return PlayError{PlayError::Kind::Failed,
                     "the sound device " + quoted + " cannot play " + std::to_string(rate) +
                         " Hz 16-bit sound of " + std::to_string(channels) +
                         (channels == 1 ? " channel: " : " channels: ") + alsa->strerror(e)};
  }
  return std::unique_ptr<AudioDevice>(std::make_unique<AlsaDevice>(*alsa, pcm, channels));
}

void Player::start(std::unique_ptr<SoundStream> stream, std::unique_ptr<AudioDevice> device) {
  stop();
  stop_ = false;
  frames_ = 0;
  {
    std::lock_guard lock(errorLock_);
    error_.reset();
  }
  running_ = true;
  thread_ = std::thread([this, stream = std::move(stream), device = std::move(device)]() {
    DeviceSink sink(*device, frames_, stream->channels());
    PumpResult pumped = pump(*stream, sink, &stop_);
    if (pumped.error) {
      std::lock_guard lock(errorLock_);
      error_ = pumped.error;
    }
    if (pumped.stopped || pumped.error) {
      device->drop();
    } else {
      device->finish(stop_);
    }
    running_ = false;
  });
}

std::optional<PlayError> Player::play(std::unique_ptr<SoundStream> stream, const std::string& device) {
  stop();
  auto opened = openAlsaDevice(device, stream->rate(), stream->channels());
  if (auto* error = std::get_if<PlayError>(&opened)) return *error;
  start(std::move(stream), std::move(std::get<std::unique_ptr<AudioDevice>>(opened)));
  return std::nullopt;
}

void Player::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void Player::wait() {
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> Player::error() const {
  std::lock_guard lock(errorLock_);
  return error_;
}

}  // namespace tonarc
