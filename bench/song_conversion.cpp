// Songs both ways at four sizes: a MIDI file of N, 2N, 4N and 8N events to a
// W-30 song (parseMidiFile and buildSong), and the sectors of the song built
// from it back to a MIDI file (songToMidi). N is a song that fits the song
// space of a Sound & Song disk: 90 sectors of 84 records. The larger sizes go
// past what a disk holds; the whole song is kept, so the work done grows with
// the events, and twice the events should take no more than 2.1 times the
// time.
//
// Each benchmark converts k and 2k times N events by turns, so that both
// sizes see the same load of a busy machine, and gives their times (k_ms and
// twice_ms, processor time of the fastest tenth of single conversions) and
// the doubling ratio: the median of the ratios of the pairs. The conversions
// are work of one thread; the time it waits for a processor says nothing
// about them.
//
// Every eighth event of a track strikes a note that is not released until
// its key is struck again, far later: a note-length search that read forward
// from every note would cost time growing with the square of the events.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "bench_figures.h"
#include "song/midi_file.h"
#include "song/midi_to_song.h"
#include "song/song_to_midi.h"

namespace tonarc {
namespace {

constexpr int kTracks = 4;

void appendEvent(std::vector<uint8_t>& body, uint32_t delta, std::initializer_list<uint8_t> bytes) {
  appendVarLength(body, delta);
  body.insert(body.end(), bytes);
}

// One track of `events` channel messages on `channel`: short notes, and a
// held note every eighth event.
std::vector<uint8_t> trackChunk(int events, uint8_t channel) {
  std::vector<uint8_t> body;
  const auto on = static_cast<uint8_t>(0x90 | channel);
  const auto off = static_cast<uint8_t>(0x80 | channel);
  for (int i = 0; i < events; ++i) {
    const auto key = static_cast<uint8_t>(36 + i % 48);
    if (i % 8 == 7) {
      appendEvent(body, 0, {on, static_cast<uint8_t>(96 + i / 8 % 32), 80});
    } else if (i % 2 == 0) {
      appendEvent(body, 12, {on, key, 100});
    } else {
      appendEvent(body, 12, {off, static_cast<uint8_t>(36 + (i - 1) % 48), 64});
    }
  }
  appendEvent(body, 0, {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
  appendBigEndian(chunk, static_cast<uint32_t>(body.size()), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

// A format-1 file: a conductor track and kTracks tracks sharing `events`.
std::vector<uint8_t> synthesizedFile(int events) {
  const uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks + 1, 0x01, 0xE0};
  const uint8_t conductor[] = {'M',  'T',  'r',  'k',  0,    0,    0,    0x13, 0,
                               0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0,    0xFF, 0x58,
                               0x04, 0x04, 0x02, 0x18, 0x08, 0,    0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file(std::begin(header), std::end(header));
  for (uint8_t b : conductor) file.push_back(b);
  for (int t = 0; t < kTracks; ++t) {
    std::vector<uint8_t> chunk = trackChunk(events / kTracks, static_cast<uint8_t>(t));
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

SongImage builtSong(const std::vector<uint8_t>& bytes) {
  auto parsed = parseMidiFile(bytes);
  if (!std::holds_alternative<MidiFile>(parsed)) throw std::runtime_error("file refused");
  auto song = buildSong(std::get<MidiFile>(parsed), SongBuildOptions{});
  if (!std::holds_alternative<SongImage>(song)) throw std::runtime_error("song refused");
  return std::get<SongImage>(std::move(song));
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double fastestTenth(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 10];
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Events whose song, at 87 sectors, fits the 90 (the song_sectors column).
constexpr int kDiskSongEvents = 11250;

// `convert(size)` for size 0 (k N events) and 1 (2k N) by turns.
template <typename Convert>
void doubling(benchmark::State& state, Convert convert) {
  std::vector<double> small, large, ratios;
  for (auto _ : state) {
    double t0 = threadSeconds();
    convert(0);
    double t1 = threadSeconds();
    convert(1);
    double t2 = threadSeconds();
    small.push_back(t1 - t0);
    large.push_back(t2 - t1);
    ratios.push_back((t2 - t1) / (t1 - t0));
  }
  state.counters["k_ms"] = 1e3 * fastestTenth(small);
  state.counters["twice_ms"] = 1e3 * fastestTenth(large);
  state.counters["doubling"] = median(ratios);
  state.SetItemsProcessed(state.iterations() * 3 * state.range(0) * kDiskSongEvents);
}

void BM_MidiToSong(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0)) * kDiskSongEvents;
  const std::vector<uint8_t> files[2] = {synthesizedFile(events), synthesizedFile(2 * events)};
  uint64_t songSectors[2] = {};
  doubling(state, [&](int size) {
    SongImage song = builtSong(files[size]);
    songSectors[size] = song.totalSectors;
    benchmark::DoNotOptimize(song.sectors.data());
  });
  state.counters["song_sectors"] = static_cast<double>(songSectors[0]);
}

void BM_SongToMidi(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0)) * kDiskSongEvents;
  const SongImage songs[2] = {builtSong(synthesizedFile(events)),
                              builtSong(synthesizedFile(2 * events))};
  size_t fileBytes = 0;
  doubling(state, [&](int size) {
    std::vector<uint8_t> file = songToMidi(songs[size].sectors);
    if (size == 0) fileBytes = file.size();
    benchmark::DoNotOptimize(file.data());
  });
  state.counters["song_sectors"] = static_cast<double>(songs[0].sectors.size());
  state.counters["midi_bytes"] = static_cast<double>(fileBytes);
}

// k: 1, 2 and 4 (N beside 2N, 2N beside 4N, 4N beside 8N).
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("k")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(3);
}
BENCHMARK(BM_MidiToSong)->Apply(sizes);
BENCHMARK(BM_SongToMidi)->Apply(sizes);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  tonarc::bench::FigureReporter reporter;
  tonarc::bench::runBenchmarks(argc, argv, reporter);
  std::printf("\nDoubling ratios (time of 2k N events over k N, paired):\n");
  for (const char* name : {"BM_MidiToSong", "BM_SongToMidi"}) {
    for (int k = 1; k <= 4; k *= 2) {
      auto f = reporter.find(std::string(name) + "/k:" + std::to_string(k));
      std::optional<double> ratio;
      if (f) ratio = f->counter("doubling");
      const std::string sizes =
          std::to_string(2 * k) + "N / " + (k == 1 ? "" : std::to_string(k)) + "N";
      tonarc::bench::printRatio(std::string(name) + " " + sizes, ratio, 2.1);
    }
  }
  benchmark::Shutdown();
  return 0;
}
