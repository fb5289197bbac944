#include "tones/stick_names.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "volume/blank_disk.h"

namespace tonarc {

namespace {

constexpr std::string_view kForbidden = "\"*/:<>?\\|.";

bool printableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

std::optional<std::string> slotPrefixProblem(std::string_view prefix) {
  if (prefix.size() > kLongestSlotPrefix) {
    return "the prefix \"" + std::string(prefix) + "\" is longer than " +
           std::to_string(kLongestSlotPrefix) + " characters";
  }
  for (char c : prefix) {
    const auto byte = static_cast<unsigned char>(c);
    if (!printableAscii(byte) || c == ' ' || kForbidden.find(c) != std::string_view::npos) {
      return "the prefix \"" + std::string(prefix) +
             "\" holds a character a file name cannot (a blank, a dot, " +
             "\" * / : < > ? \\ | or one outside ASCII)";
    }
  }
  return std::nullopt;
}

std::string slotStem(std::string_view prefix, int slot) {
  std::array<char, 8> digits{};
  std::snprintf(digits.data(), digits.size(), "%04d", slot);
  return std::string(prefix) + digits.data();
}

std::optional<int> slotOfName(std::string_view prefix, std::string_view fileName) {
  if (fileName.size() < prefix.size() + 4) return std::nullopt;
  if (foldedName(fileName.substr(0, prefix.size())) != foldedName(prefix)) return std::nullopt;
  std::string_view rest = fileName.substr(prefix.size());
  if (!std::all_of(rest.begin(), rest.begin() + 4, isDigit)) return std::nullopt;
  if (rest.size() > 4 && (rest[4] != '.' || rest.size() == 5)) return std::nullopt;
  return (rest[0] - '0') * 1000 + (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
}

std::string safeStickStem(std::string_view text, size_t longest) {
  std::string stem;
  bool blankPending = false;
  bool foreignRun = false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool foreign = byte >= 0x80;
    if (!foreign) foreignRun = false;
    if (foreign) {
      if (foreignRun) continue;
      foreignRun = true;
      c = '_';
    } else if (!printableAscii(byte) || c == ' ') {
      blankPending = !stem.empty();
      continue;
    } else if (kForbidden.find(c) != std::string_view::npos) {
      c = '_';
    }
    if (blankPending) stem += ' ';
    blankPending = false;
    stem += c;
  }
  if (stem.size() > longest) stem.resize(longest);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();

  // DOS and the systems after it take these for devices, whatever follows.
  const std::string folded = foldedName(stem);
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  const bool device =
      std::find(kDevices.begin(), kDevices.end(), folded) != kDevices.end() ||
      (folded.size() == 4 && (folded.starts_with("COM") || folded.starts_with("LPT")) &&
       folded[3] >= '1' && folded[3] <= '9');
  if (device && stem.size() < longest) stem += '_';
  return stem;
}

std::string contentStem(bool soundDisk, const MemoLines& memo,
                        const std::vector<std::string>& toneNames, size_t longest) {
  if (!soundDisk) return "";
  // The memo the program's own blank disks get says nothing about the disk.
  if (memo != blankDiskMemo()) {
    for (const auto& line : memo) {
      std::string stem = safeStickStem(std::string_view(line.data(), line.size()), longest);
      if (!stem.empty()) return stem;
    }
  }
  std::string joined;
  std::vector<std::string> taken;
  for (const std::string& name : toneNames) {
    std::string stem = safeStickStem(name, longest);
    if (stem.empty()) continue;
    if (std::find(taken.begin(), taken.end(), stem) != taken.end()) continue;
    const size_t needed = stem.size() + (joined.empty() ? 0 : 1);
    if (joined.size() + needed > longest) break;
    joined += (joined.empty() ? "" : " ") + stem;
    taken.push_back(std::move(stem));
  }
  return joined;
}

bool reservedStickStem(std::string_view stem) {
  static constexpr std::array<std::string_view, 6> kReserved = {"INDEX",   "IMG",    "FF",
                                                                "IMAGE_A", "INIT_A", "HXCSDFE"};
  const std::string folded = foldedName(stem);
  return std::find(kReserved.begin(), kReserved.end(), folded) != kReserved.end();
}

}  // namespace tonarc
