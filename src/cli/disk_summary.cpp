#include "cli/disk_summary.h"

#include <optional>

#include "cli/table.h"
#include "terminal/cp437.h"

namespace tonarc::cli {

std::string text(std::string_view cp437) { return utf8FromCp437(cp437); }

std::string toneName(const ToneEntry& tone) {
  std::string name = tone.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return utf8FromCp437(name);
}

std::string bankLetter(int bank) { return bank == 0 ? "A" : bank == 1 ? "B" : "?"; }

std::string loopModeText(uint8_t mode) {
  constexpr std::string_view kNames[] = {"Forward", "Alternate", "One Shot", "Reverse"};
  return mode < std::size(kNames) ? std::string(kNames[mode]) : "mode " + std::to_string(mode);
}

std::variant<DiskSummary, SummaryError> readSummary(Disk& disk) {
  Volume& volume = disk.volume();
  SectorOutcome header = volume.identify();
  if (auto problem = disk.readProblem(header)) return SummaryError{false, *problem};
  if (!volume.identified()) return SummaryError{false, header.describe()};
  DiskSummary summary;
  summary.path = disk.name();
  summary.model = familyModelName(volume.header);
  if (summary.model.empty()) {
    return SummaryError{true, "not a W-30-family disk: its header names no W-30, S-550, S-500, "
                              "S-330, S-50 or S-10"};
  }
  summary.diskType = volume.diskType();
  summary.soundDisk = volume.holdsSoundDisk();
  if (!summary.soundDisk) return summary;
  SectorOutcome memo = volume.readMemo();
  if (auto problem = disk.readProblem(memo)) return SummaryError{false, *problem};
  SectorOutcome areas = volume.readToneAreas();
  if (auto problem = disk.readProblem(areas)) return SummaryError{false, *problem};
  summary.memo = volume.memoLines();
  ToneListing listing = listTones(volume);
  summary.memory = listing.memory;
  summary.tones = std::move(listing.tones);
  return summary;
}

std::string_view diskTypeKey(DiskType type) {
  switch (type) {
    case DiskType::SoundAndSong: return "sound_and_song";
    case DiskType::SongOnly: return "song";
    case DiskType::SystemDisk: return "system";
    case DiskType::OtherType: break;
  }
  return "other";
}

nlohmann::ordered_json jsonDocument() { return {{"schema", kJsonSchema}}; }

namespace {

// A value with no name: null beside the number.
nlohmann::ordered_json nameOrNull(std::optional<std::string> name) {
  return name ? nlohmann::ordered_json(*name) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json toneJson(const ToneEntry& t) {
  nlohmann::ordered_json tone;
  tone["slot"] = t.slot + 1;
  tone["name"] = toneName(t);
  tone["bank"] = t.bank;
  tone["bank_name"] = nameOrNull(t.bank <= 1 ? std::optional(bankLetter(t.bank)) : std::nullopt);
  tone["first_unit"] = t.firstUnit;
  tone["units"] = t.unitCount;
  tone["subtone_of"] =
      t.subtoneOf ? nlohmann::ordered_json(*t.subtoneOf + 1) : nlohmann::ordered_json(nullptr);
  tone["sample_rate"] = t.sampleRate;
  tone["start"] = t.start;
  tone["end"] = t.end;
  tone["loop"] = t.loop;
  tone["loop_mode"] = t.loopMode;
  tone["loop_mode_name"] =
      nameOrNull(t.loopMode <= 3 ? std::optional(loopModeText(t.loopMode)) : std::nullopt);
  return tone;
}

nlohmann::ordered_json summaryJson(const DiskSummary& s) {
  nlohmann::ordered_json j = jsonDocument();
  j["path"] = s.path;
  j["model"] = s.model;
  j["disk_type"] = diskTypeKey(s.diskType);
  if (!s.soundDisk) {
    j["memo"] = nullptr;
    j["free_units"] = nullptr;
    j["tones"] = nlohmann::ordered_json::array();
    return j;
  }
  nlohmann::ordered_json memo = nlohmann::ordered_json::array();
  for (const auto& line : s.memo) memo.push_back(text(std::string_view(line.data(), line.size())));
  j["memo"] = memo;
  j["free_units"] = {{"a", s.memory.freeA}, {"b", s.memory.freeB}};
  nlohmann::ordered_json tones = nlohmann::ordered_json::array();
  for (const ToneEntry& t : s.tones) tones.push_back(toneJson(t));
  j["tones"] = tones;
  return j;
}

nlohmann::ordered_json errorJson(const std::string& path, const std::string& message) {
  nlohmann::ordered_json j = jsonDocument();
  j["path"] = path;
  j["error"] = message;
  return j;
}

std::string jsonText(const nlohmann::ordered_json& document) {
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void printToneTable(std::ostream& out, const std::vector<ToneEntry>& tones, bool terminal,
                    int indent) {
  using A = Table::Align;
  Table table({{"slot", A::Right},
               {"name"},
               {"bank"},
               {"first", A::Right},
               {"units", A::Right},
               {"subtone of", A::Right},
               {"rate", A::Right},
               {"start", A::Right},
               {"end", A::Right},
               {"loop", A::Right},
               {"loop mode"}});
  for (const ToneEntry& t : tones) {
    table.add({std::to_string(t.slot + 1), toneName(t), bankLetter(t.bank),
               std::to_string(t.firstUnit), std::to_string(t.unitCount),
               t.subtoneOf ? std::to_string(*t.subtoneOf + 1) : "-",
               t.sampleRate == 15000 ? "15kHz" : "30kHz", std::to_string(t.start),
               std::to_string(t.end), std::to_string(t.loop), loopModeText(t.loopMode)});
  }
  table.print(out, terminal, indent);
}

void printSummary(std::ostream& out, const DiskSummary& s, bool terminal) {
  out << emphasised(printable(s.path), terminal) << '\n';
  out << "  model      " << s.model << '\n';
  out << "  disk type  " << diskTypeWords(s.diskType) << '\n';
  if (!s.soundDisk) return;
  for (int line = 0; line < kMemoLines; ++line) {
    out << (line == 0 ? "  memo       |" : "             |")
        << text(std::string_view(s.memo[line].data(), kMemoLineLength)) << "|\n";
  }
  out << "  free units A " << int{s.memory.freeA} << ", B " << int{s.memory.freeB} << '\n';
  if (s.tones.empty()) {
    out << "  no tones\n";
    return;
  }
  printToneTable(out, s.tones, terminal, 2);
}

}  // namespace tonarc::cli
