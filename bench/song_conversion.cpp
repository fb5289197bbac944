// MIDI file to W-30 song on synthesized files of N and 2N events. Every
// eighth event strikes a note that is never released, so each of them lasts
// to the end of the track: a note-length search that read forward from every
// note would cost time growing with the square of the events. The time of
// 2N events should stay near twice the time of N.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

#include "song/midi_file.h"
#include "song/midi_to_song.h"

namespace tonarc {
namespace {

void appendEvent(std::vector<uint8_t>& body, uint32_t delta, std::initializer_list<uint8_t> bytes) {
  appendVarLength(body, delta);
  body.insert(body.end(), bytes);
}

// A format-1 file: a conductor track and one track of `events` channel
// messages, short notes on channel 1 with a held note on channel 2 every
// eighth event.
std::vector<uint8_t> synthesizedFile(int events) {
  std::vector<uint8_t> body;
  for (int i = 0; i < events; ++i) {
    const auto key = static_cast<uint8_t>(36 + i % 48);
    if (i % 8 == 7) {
      appendEvent(body, 0, {0x91, static_cast<uint8_t>(i / 8 % 128), 80});
    } else if (i % 2 == 0) {
      appendEvent(body, 12, {0x90, key, 100});
    } else {
      appendEvent(body, 12, {0x80, static_cast<uint8_t>(36 + (i - 1) % 48), 64});
    }
  }
  appendEvent(body, 0, {0xFF, 0x2F, 0x00});

  const uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  const uint8_t conductor[] = {'M',  'T',  'r',  'k',  0,    0,    0,    0x13, 0,
                               0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0,    0xFF, 0x58,
                               0x04, 0x04, 0x02, 0x18, 0x08, 0,    0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file(std::begin(header), std::end(header));
  for (uint8_t b : conductor) file.push_back(b);
  for (uint8_t b : {'M', 'T', 'r', 'k'}) file.push_back(b);
  appendBigEndian(file, static_cast<uint32_t>(body.size()), 4);
  for (uint8_t b : body) file.push_back(b);
  return file;
}

void BM_MidiFileToSong(benchmark::State& state) {
  const std::vector<uint8_t> bytes = synthesizedFile(static_cast<int>(state.range(0)));
  SongBuildOptions options;
  options.sectorLimit = 180;  // what the largest song space holds; the rest is counted
  uint64_t songSectors = 0;
  for (auto _ : state) {
    auto parsed = parseMidiFile(bytes);
    if (!std::holds_alternative<MidiFile>(parsed)) throw std::runtime_error("refused");
    auto song = buildSong(std::get<MidiFile>(parsed), options);
    if (!std::holds_alternative<SongImage>(song)) throw std::runtime_error("refused");
    songSectors = std::get<SongImage>(song).totalSectors;
    benchmark::DoNotOptimize(song);
  }
  // What the whole song takes: five records for every eight events.
  state.counters["song_sectors"] = static_cast<double>(songSectors);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Well past what a song holds (180 sectors of 84 records); a larger file is
// cut, and the working set stays in the cache, so the times show the work.
constexpr int kEvents = 50000;
BENCHMARK(BM_MidiFileToSong)
    ->Arg(kEvents)
    ->Arg(2 * kEvents)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tonarc

BENCHMARK_MAIN();
