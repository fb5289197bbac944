#include "shell/audition.h"

#include <map>

#include "audio/player.h"
#include "audio/tone_sound.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

class SoundCard final : public Audition {
 public:
  std::optional<std::string> play(std::unique_ptr<SoundStream> stream) override {
    if (!player_) player_ = std::make_unique<Player>();
    if (std::optional<PlayError> error = player_->play(std::move(stream))) return error->message;
    return std::nullopt;
  }
  bool stop() override {
    if (!player_) return false;
    const bool was = player_->playing();
    player_->stop();
    return was;
  }

 private:
  std::unique_ptr<Player> player_;
};

}  // namespace

std::unique_ptr<Audition> soundCardAudition() { return std::make_unique<SoundCard>(); }

std::unique_ptr<SoundStream> toneAudition(Volume& volume, int slot) {
  const ToneRecord& record = volume.tone(slot);
  if (isFreeSlot(record)) return nullptr;
  auto samples =
      std::make_shared<const std::vector<int16_t>>(readToneSamples(volume, record).samples);
  return toneNote(std::move(samples), record,
                  Note{.key = toneSoundOf(record).origTone, .seconds = {}});
}

std::unique_ptr<SoundStream> patchAudition(Volume& volume, const PatchRecord& patch, int key) {
  const Note note{.key = key, .seconds = {}};
  std::vector<Voice> voices;
  // Tones of one area share its samples, read once.
  std::map<int, std::shared_ptr<const std::vector<int16_t>>> areas;
  for (const PatchPart& part : patchParts(patch, note.key, note.velocity)) {
    const ToneRecord& record = volume.tone(part.slot);
    if (isFreeSlot(record)) continue;
    const int area = record.entry.bank * kUnitsPerBank + record.entry.firstUnit;
    if (!areas.contains(area)) {
      areas[area] =
          std::make_shared<const std::vector<int16_t>>(readToneSamples(volume, record).samples);
    }
    voices.push_back({areas[area], toneSoundOf(record), part.gain});
  }
  if (voices.empty()) return nullptr;
  return std::make_unique<NoteStream>(std::move(voices), note);
}

}  // namespace tonarc
