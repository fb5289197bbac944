#include "tones/emulator_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "volume/disk_layout.h"

namespace tonarc {

namespace {

// A key of a section, the value a W-30 disk wants, and whether the emulator
// has no value of its own for it (a section without it describes no disk).
struct Wanted {
  std::string_view key;
  std::string_view value;
  bool mandatory;
};
constexpr Wanted kW30[] = {
    {"cyls", "80", true},
    {"heads", "2", true},
    {"secs", "9", true},
    {"bps", "512", true},
    {"rate", "250", false},
    {"mode", "mfm", false},
    {"file-layout", "interleaved", false},
};

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A number as the emulator reads one: decimal, or hexadecimal after 0x.
std::optional<long> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

bool agrees(const Wanted& wanted, const std::string& value) {
  // A rate of 0 leaves it to the emulator, which takes it from the track's
  // size: 250 kbit/s for these tracks.
  if (wanted.key == "rate" && number(value) == 0) return true;
  auto given = number(value);
  auto want = number(std::string(wanted.value));
  if (given && want) return *given == *want;
  return value == wanted.value;
}

// Whether the section "[inside]" applies to an untagged 737,280-byte image:
// no tag (or the older "default"), and no size or that one.
bool appliesToW30Images(std::string_view inside) {
  std::string_view tag = inside;
  std::string_view size;
  if (auto at = inside.find("::"); at != std::string_view::npos) {
    tag = inside.substr(0, at);
    size = inside.substr(at + 2);
  }
  const std::string name = lower(trimmed(tag));
  if (!name.empty() && name != "default") return false;
  size = trimmed(size);
  return size.empty() || number(std::string(size)) == static_cast<long>(kDiskBytes);
}

}  // namespace

std::string_view w30GeometryWords() {
  return "80 cylinders, 2 heads, 9 sectors of 512 bytes a track, 250 kbit/s";
}

std::string w30EmulatorConfig() {
  std::string text =
      "## IMG.CFG for Roland W-30 disk images, written by tonarc.\n"
      "\n"
      "# Matches 720kB images named *.{img,ima,dsk} without a tag: the W-30's\n"
      "# 80 cylinders, 2 heads, 9 sectors of 512 bytes a track, 250 kbit/s.\n"
      "[::737280]\n";
  for (const Wanted& wanted : kW30) {
    if (wanted.key == "mode" || wanted.key == "file-layout") continue;  // the emulator's defaults
    text += std::string(wanted.key) + " = " + std::string(wanted.value) + "\n";
  }
  return text;
}

std::vector<std::string> w30ConfigDifferences(std::string_view text) {
  std::vector<std::string> found;
  auto note = [&](std::string item) {
    if (std::find(found.begin(), found.end(), item) == found.end())
      found.push_back(std::move(item));
  };
  bool inSection = false;
  std::vector<std::string_view> seen;
  auto endSection = [&] {
    if (!inSection) return;
    for (const Wanted& wanted : kW30) {
      if (wanted.mandatory && std::find(seen.begin(), seen.end(), wanted.key) == seen.end()) {
        note("no " + std::string(wanted.key));
      }
    }
    seen.clear();
  };

  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trimmed(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      endSection();
      const size_t close = line.find(']');
      inSection = close != std::string_view::npos && appliesToW30Images(line.substr(1, close - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string key = lower(trimmed(line.substr(0, equals)));
    std::string value = lower(trimmed(line.substr(equals + 1)));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    for (const Wanted& wanted : kW30) {
      if (wanted.key != key) continue;
      seen.push_back(wanted.key);
      if (!agrees(wanted, value)) note(key + " = " + value);
    }
  }
  endSection();
  return found;
}

}  // namespace tonarc
