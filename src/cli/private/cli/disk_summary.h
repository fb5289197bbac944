#pragma once
// What list and catalogue say about one disk: read from its header, memo and
// tone area only (never its samples), printed for people or as JSON.

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/session.h"
#include "tones/listing.h"
#include "volume/catalogue.h"

namespace tonarc::cli {

struct DiskSummary {
  std::string path;
  std::string model;  // familyModelName
  DiskType diskType = DiskType::OtherType;
  // W-30 and S-550 Sound & Song disks only: the others hold no tones the
  // program shows.
  bool soundDisk = false;
  MemoLines memo{};
  MemoryCount memory;
  std::vector<ToneEntry> tones;
};

struct SummaryError {
  bool notFamily = false;  // a readable disk of no W-30-family model
  std::string message;
};

std::variant<DiskSummary, SummaryError> readSummary(Disk& disk);

// "sound_and_song", "song", "system", "other".
std::string_view diskTypeKey(DiskType type);

// The version of the JSON the commands print, the first key of each
// document, and of each disk's object in the arrays of disks (as in each
// line of --json-lines): a key gone or changed in meaning makes it grow, a
// key added does not.
constexpr int kJsonSchema = 1;
// An object holding only "schema".
nlohmann::ordered_json jsonDocument();

// The object of list --json and catalogue --json.
nlohmann::ordered_json summaryJson(const DiskSummary& summary);
// One tone of its "tones" array.
nlohmann::ordered_json toneJson(const ToneEntry& tone);
// The object for a file that could not be read.
nlohmann::ordered_json errorJson(const std::string& path, const std::string& message);
// The JSON text, with bytes that are no UTF-8 (a file name's) replaced.
std::string jsonText(const nlohmann::ordered_json& document);

// list's text: the disk's fields, then a table of its tones.
void printSummary(std::ostream& out, const DiskSummary& summary, bool terminal);
// The table of tones list shows: slot, name, bank, first unit, units, the
// main tone of a subtone, rate, start, end, loop and loop mode.
void printToneTable(std::ostream& out, const std::vector<ToneEntry>& tones, bool terminal,
                    int indent = 0);

// A memo line: code page 437 bytes as UTF-8.
std::string text(std::string_view cp437);
// A tone name as UTF-8, trailing blanks removed.
std::string toneName(const ToneEntry& tone);
// "A", "B"; "?" for a bank byte that names neither.
std::string bankLetter(int bank);
// "Forward", "Alternate", "One Shot", "Reverse"; "mode N" for another value.
std::string loopModeText(uint8_t mode);

}  // namespace tonarc::cli
