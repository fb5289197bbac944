#include "instrument/multisample.h"
#include "wave/sound_file.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "instrument/note_names.h"
#include "instrument/sfz.h"
#include "terminal/cp437.h"
#include "tones/import.h"
#include "wave/pc_file.h"
#include "wave/wave_reader.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string stemOf(const fs::path& path) {
  const std::string file = path.filename().string();
  return file.substr(0, file.rfind('.') == 0 ? file.size() : file.rfind('.'));
}

std::string toneNameOf(const fs::path& path) { return cp437FromUtf8(stemOf(path)).substr(0, 8); }

bool isSeparator(char c) { return c == ' ' || c == '_' || c == '-' || c == '.'; }

// The words of a stem, each with where it ends in the stem.
std::vector<std::pair<std::string, size_t>> wordsOf(const std::string& stem) {
  std::vector<std::pair<std::string, size_t>> words;
  std::string word;
  for (size_t i = 0; i <= stem.size(); ++i) {
    if (i == stem.size() || isSeparator(stem[i])) {
      if (!word.empty()) words.emplace_back(word, i);
      word.clear();
    } else {
      word += stem[i];
    }
  }
  return words;
}

// The patch's name: the words the files' names begin with alike, without a
// note or key number at their end ("PIANO" of PIANO-C4 and PIANO-C5).
std::string commonName(const std::vector<fs::path>& files) {
  const std::string first = stemOf(files.front());
  const auto words = wordsOf(first);
  size_t common = words.size();
  for (const fs::path& f : files) {
    const auto other = wordsOf(stemOf(f));
    size_t n = 0;
    while (n < common && n < other.size() && other[n].first == words[n].first) ++n;
    common = n;
  }
  while (common > 0 && rootKeyFromFileName(words[common - 1].first) && common == words.size())
    --common;
  if (common == 0) return first;
  return first.substr(0, words[common - 1].second);
}

MultisampleProblem problemOf(const fs::path& path, const std::string& why) {
  return {path.string() + ": " + why};
}

std::variant<SoundInfo, MultisampleProblem> soundInfoOf(const fs::path& path) {
  auto read = readImportInfo(path);
  if (auto* problem = std::get_if<ImportFileProblem>(&read))
    return MultisampleProblem{problem->describe()};
  return std::get<SoundInfo>(read);
}

std::string keyText(int key) { return std::to_string(key); }

}  // namespace

std::optional<int> rootKeyOfSoundFile(const fs::path& path) {
  std::optional<PcFile> file = PcFile::openForReading(path);
  if (!file) return std::nullopt;
  std::optional<uint64_t> sampler;
  uint32_t samplerSize = 0;
  const bool isWave =
      walkWaveChunks(*file, [&](std::string_view tag, uint64_t body, uint32_t size) {
        if (tag == "smpl" && !sampler) {
          sampler = body;
          samplerSize = size;
        }
      });
  if (isWave) {
    SamplerRecord record{};
    if (!sampler || samplerSize < sizeof record || !readRecord(*file, *sampler, record)) {
      return std::nullopt;
    }
    const uint32_t note = record.unityNote.get();
    if (note > 127) return std::nullopt;
    return static_cast<int>(note);
  }
  // Any other format: the library reads its instrument data (AIFF's INST).
  return soundFileBaseNote(path);
}

std::variant<Multisample, MultisampleProblem> readMultisample(const std::vector<fs::path>& files) {
  if (files.empty()) return MultisampleProblem{"no sound file given"};
  const bool anySfz = std::any_of(files.begin(), files.end(), [](const fs::path& f) {
    return lowered(f.extension().string()) == ".sfz";
  });
  if (anySfz) {
    if (files.size() > 1)
      return MultisampleProblem{"an SFZ file is given alone, without other files"};
    std::ifstream in(files.front(), std::ios::binary);
    if (!in) return problemOf(files.front(), "cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    return multisampleFromSfz(text.str(), files.front().parent_path(), files.front().string());
  }

  Multisample multisample;
  multisample.name = commonName(files);
  std::vector<int> roots;
  for (const fs::path& path : files) {
    auto info = soundInfoOf(path);
    if (auto* problem = std::get_if<MultisampleProblem>(&info)) return *problem;
    std::optional<int> root = rootKeyOfSoundFile(path);
    if (!root) root = rootKeyFromFileName(path.filename().string());
    if (!root) {
      return problemOf(path,
                       "no root key: the file has no instrument data with one, and its name "
                       "ends in no note (PIANO-C4.wav, Bass_F#1.aif, 60.wav)");
    }
    for (size_t k = 0; k < roots.size(); ++k) {
      if (roots[k] == *root) {
        return problemOf(path, "its root key " + keyText(*root) + " is that of " +
                                   files[k].string() + " too: one file a key");
      }
    }
    roots.push_back(*root);
    MultisampleTone tone;
    tone.path = path;
    tone.info = std::move(std::get<SoundInfo>(info));
    tone.rootKey = *root;
    tone.name = toneNameOf(path);
    multisample.tones.push_back(std::move(tone));
  }
  // Each root's keys by the zone rule, as runs.
  const auto map = keysToRoots(roots);
  for (int layer = 0; layer < 2; ++layer) {
    int begin = 0;
    for (int i = 1; i <= kPatchLayerKeys; ++i) {
      if (i < kPatchLayerKeys && map[i] == map[begin]) continue;
      multisample.zones.push_back(
          {layer, kPatchLayerFirstKey + begin, kPatchLayerFirstKey + i - 1, map[begin]});
      begin = i;
    }
  }
  return multisample;
}

std::variant<Multisample, MultisampleProblem> multisampleFromSfz(std::string_view text,
                                                                 const fs::path& folder,
                                                                 const std::string& sfzName) {
  auto fail = [&](int line, const std::string& why) {
    return MultisampleProblem{sfzName + ": line " + std::to_string(line) + ": " + why};
  };
  auto parsed = parseSfz(text);
  if (auto* error = std::get_if<SfzError>(&parsed))
    return MultisampleProblem{sfzName + ": " + error->describe()};
  const SfzDocument& document = std::get<SfzDocument>(parsed);
  if (document.regions.empty()) return MultisampleProblem{sfzName + ": no <region>"};

  Multisample multisample;
  multisample.name = stemOf(fs::path(sfzName));
  struct Key {
    std::string path;
    int root;
    std::optional<std::pair<uint32_t, uint32_t>> loop;
    bool noLoop, reverse;
    long tune;
    long volumeCentibels;
    bool follow;
    auto tie() const {
      return std::tie(path, root, loop, noLoop, reverse, tune, volumeCentibels, follow);
    }
    bool operator<(const Key& o) const { return tie() < o.tie(); }
  };
  std::map<Key, int> toneOf;
  std::map<std::string, SoundInfo> infoOf;
  std::vector<std::pair<int, int>> velocityLayers;  // (lovel, hivel), each once
  struct Placed {
    int line, low, high, lovel, hivel, tone;
  };
  std::vector<Placed> placed;

  for (const SfzRegion& region : document.regions) {
    auto number = [&](std::initializer_list<std::string_view> names, double fallback,
                      double& out) -> std::optional<MultisampleProblem> {
      out = fallback;
      if (const SfzOpcode* op = region.find(names)) {
        char extra = 0;
        if (std::sscanf(op->value.c_str(), "%lf%c", &out, &extra) != 1) {
          return fail(op->line, op->name + "=" + op->value + " is no number");
        }
      }
      return std::nullopt;
    };
    auto key = [&](std::string_view name,
                   std::optional<int> fallback) -> std::variant<int, MultisampleProblem> {
      const SfzOpcode* op = region.find(name);
      if (!op) {
        if (fallback) return *fallback;
        return 0;
      }
      std::optional<int> k = sfzKey(document, op->value);
      if (!k) return fail(op->line, op->name + "=" + op->value + " is no key");
      return *k;
    };
    const SfzOpcode* sample = region.find("sample");
    if (!sample || sample->value.empty()) return fail(region.line, "a region without a sample");
    std::string relative = region.defaultPath + sample->value;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path path = fs::path(relative).is_absolute() ? fs::path(relative) : folder / relative;
    auto found = infoOf.find(path.string());
    if (found == infoOf.end()) {
      auto info = soundInfoOf(path);
      if (auto* problem = std::get_if<MultisampleProblem>(&info)) {
        return fail(sample->line, problem->message);
      }
      found = infoOf.emplace(path.string(), std::get<SoundInfo>(info)).first;
    }
    const SoundInfo& info = found->second;

    std::optional<int> keyAll;
    if (region.find("key")) {
      auto k = key("key", std::nullopt);
      if (auto* p = std::get_if<MultisampleProblem>(&k)) return *p;
      keyAll = std::get<int>(k);
    }
    auto low = key("lokey", keyAll ? keyAll : std::optional<int>(0));
    auto high = key("hikey", keyAll ? keyAll : std::optional<int>(127));
    std::optional<int> fileRoot;
    std::variant<int, MultisampleProblem> root = keyAll ? *keyAll : 60;
    if (const SfzOpcode* center = region.find("pitch_keycenter");
        center && lowered(center->value) == "sample") {
      fileRoot = rootKeyOfSoundFile(path);
      root = fileRoot.value_or(60);
    } else if (center) {
      root = key("pitch_keycenter", std::nullopt);
    }
    for (auto* v : {&low, &high, &root}) {
      if (auto* p = std::get_if<MultisampleProblem>(v)) return *p;
    }
    double lovel = 0, hivel = 127, tune = 0, transpose = 0, volume = 0, keytrack = 100;
    for (auto problem :
         {number({"lovel"}, 0, lovel), number({"hivel"}, 127, hivel), number({"tune"}, 0, tune),
          number({"transpose"}, 0, transpose), number({"volume"}, 0, volume),
          number({"pitch_keytrack"}, 100, keytrack)}) {
      if (problem) return *problem;
    }
    for (std::string_view unused : {"offset", "end", "loop_type", "loop_count"}) {
      if (const SfzOpcode* op = region.find(unused)) {
        multisample.notes.push_back(sfzName + ": line " + std::to_string(op->line) + ": " +
                                    op->name + "=" + op->value + " is not taken");
      }
    }
    Key k{path.string(),
          std::get<int>(root),
          std::nullopt,
          false,
          false,
          std::lround(tune + 100 * transpose),
          std::lround(volume * 10),
          keytrack != 0};
    if (const SfzOpcode* direction = region.find("direction")) {
      k.reverse = lowered(direction->value) == "reverse";
    }
    const SfzOpcode* loopMode = region.find({"loop_mode", "loopmode"});
    const std::string mode = loopMode ? lowered(loopMode->value) : "";
    if (mode == "no_loop" || mode == "one_shot" || k.reverse) {
      k.noLoop = true;
    } else {
      const SfzOpcode* start = region.find({"loop_start", "loopstart"});
      const SfzOpcode* end = region.find({"loop_end", "loopend"});
      if (start || end) {
        double s = 0, e = 0;
        if (auto p = number({"loop_start", "loopstart"}, info.loop ? info.loop->start : 0, s))
          return *p;
        if (auto p = number({"loop_end", "loopend"},
                            info.loop ? info.loop->end - 1.0 : static_cast<double>(info.frames) - 1,
                            e)) {
          return *p;
        }
        if (s < 0 || e <= s)
          return fail((start ? start : end)->line, "the loop ends before it begins");
        // SFZ's loop end is the loop's last point; the sampler chunk's end,
        // which the import takes, is the point after it.
        k.loop =
            std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(s), static_cast<uint32_t>(e) + 1);
      } else if (!mode.empty() && !info.loop) {
        return fail(loopMode->line,
                    "loop_mode=" + loopMode->value + " for a sample without a loop");
      }
    }
    auto [at, fresh] = toneOf.emplace(k, static_cast<int>(multisample.tones.size()));
    if (fresh) {
      MultisampleTone tone;
      tone.path = path;
      tone.info = info;
      if (k.noLoop) tone.info.loop.reset();
      if (k.loop) tone.info.loop = SampleLoop{k.loop->first, k.loop->second};
      tone.rootKey = k.root;
      tone.name = toneNameOf(path);
      tone.reverse = k.reverse;
      tone.tuneCents = static_cast<double>(k.tune);
      tone.volumeDb = static_cast<double>(k.volumeCentibels) / 10.0;
      tone.pitchFollow = k.follow;
      multisample.tones.push_back(std::move(tone));
    }
    const int lv = std::clamp(static_cast<int>(lovel), 0, 127);
    const int hv = std::clamp(static_cast<int>(hivel), 0, 127);
    if (std::find(velocityLayers.begin(), velocityLayers.end(), std::pair(lv, hv)) ==
        velocityLayers.end()) {
      if (velocityLayers.size() == 2) {
        return fail(region.line, "a third velocity layer (lovel=" + std::to_string(lv) +
                                     " hivel=" + std::to_string(hv) + "): a patch has two");
      }
      velocityLayers.emplace_back(lv, hv);
    }
    placed.push_back({region.line, std::get<int>(low), std::get<int>(high), lv, hv, at->second});
  }

  std::sort(velocityLayers.begin(), velocityLayers.end());
  if (velocityLayers.size() == 2) {
    multisample.mode = PatchKeyMode::VSwitch;
    multisample.threshold = static_cast<uint8_t>(velocityLayers[1].first);
    if (velocityLayers[0].second + 1 != velocityLayers[1].first) {
      multisample.notes.push_back(
          sfzName + ": velocities " + std::to_string(velocityLayers[0].first) + "-" +
          std::to_string(velocityLayers[0].second) + " and " +
          std::to_string(velocityLayers[1].first) + "-" + std::to_string(velocityLayers[1].second) +
          " switch at " + std::to_string(velocityLayers[1].first));
    }
  }
  for (const Placed& p : placed) {
    const int layer =
        velocityLayers.size() == 2 && std::pair(p.lovel, p.hivel) == velocityLayers[1] ? 1 : 0;
    const int low = std::max(p.low, kPatchLayerFirstKey);
    const int high = std::min(p.high, kPatchLayerFirstKey + kPatchLayerKeys - 1);
    if (low > high) {
      multisample.notes.push_back(sfzName + ": line " + std::to_string(p.line) +
                                  ": the region's keys lie outside 12-120, which a patch holds");
      continue;
    }
    multisample.zones.push_back({layer, low, high, p.tone});
    if (velocityLayers.size() < 2) multisample.zones.push_back({1, low, high, p.tone});
  }
  return multisample;
}

}  // namespace tonarc
