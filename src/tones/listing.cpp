#include "tones/listing.h"

#include <fnmatch.h>

#include <algorithm>

#include "terminal/cp437.h"
#include "volume/tone_record.h"
#include "wave/wave_writer.h"

namespace tonarc {

namespace {

std::string storedName(const ToneRecord& record) {
  const auto& name = record.entry.name;
  return std::string(name.data(), std::find(name.begin(), name.end(), '\0'));
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// 1-32 written in digits alone, as a slot number.
std::optional<int> slotNumber(std::string_view query) {
  if (query.empty() || query.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : query) {
    if (c < '0' || c > '9') return std::nullopt;
    n = 10 * n + (c - '0');
  }
  if (n < 1 || n > kToneSlots) return std::nullopt;
  return n - 1;
}

}  // namespace

std::string damageOf(const Volume& volume, const ToneRecord& record) {
  const ToneDirectoryEntry& e = record.entry;
  if (e.bank > 1) return "its bank byte is " + std::to_string(e.bank);
  if (e.subtone == 1) {
    if (e.mainTone >= kToneSlots) return "it is the subtone of slot " + std::to_string(e.mainTone + 1);
    const ToneDirectoryEntry& main = toneIn(volume, e.mainTone).entry;
    if (e.mainTone == static_cast<uint8_t>(&record - &toneIn(volume, 0)) || main.subtone != 0 ||
        main.bank != e.bank) {
      return "it is the subtone of slot " + std::to_string(e.mainTone + 1) + ", which is no main tone of its bank";
    }
    return {};
  }
  if (e.unitCount > 0 && e.firstUnit + e.unitCount > kUnitsPerBank) {
    return "its units " + std::to_string(e.firstUnit) + "-" +
           std::to_string(e.firstUnit + e.unitCount - 1) + " run past the bank";
  }
  return {};
}

ToneListing listTones(const Volume& volume) {
  ToneListing listing;
  listing.memory = volume.memoryCount();
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const ToneRecord& record = toneIn(volume, slot);
    if (isFreeSlot(record)) continue;
    ToneEntry entry;
    entry.slot = slot;
    entry.name = storedName(record);
    entry.bank = record.entry.bank;
    entry.firstUnit = record.entry.firstUnit;
    entry.unitCount = record.entry.unitCount;
    if (record.entry.subtone == 1) entry.subtoneOf = record.entry.mainTone;
    entry.start = record.start.get();
    entry.end = record.end.get();
    entry.loop = record.loop.get();
    entry.loopMode = record.loopMode;
    entry.sampleRate = sampleRateOf(record.entry.rateCode);
    entry.damage = damageOf(volume, record);
    listing.tones.push_back(std::move(entry));
  }
  return listing;
}

std::optional<int> firstFreeSlot(const Volume& volume) {
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (isFreeSlot(volume, slot)) return slot;
  }
  return std::nullopt;
}

ToneLookup findTone(const Volume& volume, std::string_view query) {
  ToneLookup lookup;
  lookup.query = std::string(query);
  if (std::optional<int> slot = slotNumber(query)) {
    lookup.slot = *slot;
    return lookup;
  }
  const std::string wanted = cp437FromUtf8(query);
  const std::string_view name = withoutTrailingBlanks(wanted);
  for (int slot = 0; slot < kToneSlots && !name.empty(); ++slot) {
    const ToneRecord& record = toneIn(volume, slot);
    const std::string stored = storedName(record);
    if (!isFreeSlot(record) && withoutTrailingBlanks(stored) == name) lookup.slots.push_back(slot);
  }
  if (lookup.slots.size() == 1) {
    lookup.slot = lookup.slots.front();
  } else {
    lookup.problem =
        lookup.slots.empty() ? ToneLookup::Problem::NotFound : ToneLookup::Problem::NotUnique;
  }
  return lookup;
}

bool isTonePattern(std::string_view query) {
  return query.find_first_of("*?[") != std::string_view::npos;
}

std::vector<int> findTonesMatching(const Volume& volume, std::string_view pattern) {
  const std::string wanted = cp437FromUtf8(pattern);
  std::vector<int> slots;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const ToneRecord& record = toneIn(volume, slot);
    if (isFreeSlot(record)) continue;
    const std::string name(withoutTrailingBlanks(storedName(record)));
    if (::fnmatch(wanted.c_str(), name.c_str(), FNM_CASEFOLD) == 0) slots.push_back(slot);
  }
  return slots;
}

std::string ToneLookup::describe() const {
  switch (problem) {
    case Problem::None:
      return "slot " + std::to_string(slot + 1);
    case Problem::NotFound:
      return "no tone is named \"" + query + "\" (slots are numbered 1-32)";
    case Problem::NotUnique:
      break;
  }
  std::string list;
  for (int s : slots) list += (list.empty() ? "" : ", ") + std::to_string(s + 1);
  return "the name \"" + query + "\" is taken by slots " + list + ": give the slot number";
}

}  // namespace tonarc
