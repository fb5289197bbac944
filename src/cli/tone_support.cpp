#include "cli/tone_support.h"

#include <algorithm>

#include "cli/disk_summary.h"

namespace tonarc::cli {

std::unique_ptr<Disk> openToneDisk(Session& session, const std::string& path, DiskUse use) {
  auto disk = session.openOrFail(path, use == DiskUse::Write ? Access::Write : Access::Read);
  if (!disk) return nullptr;
  auto failed = [&](const std::string& message) {
    session.fail(path, message);
    return nullptr;
  };
  if (auto problem = disk->identifyFamily()) return failed(*problem);
  if (auto problem = disk->requireSoundDisk()) return failed(*problem);
  // An operation writes the catalogue back whole: a part of it that did not
  // read would go back as zeros.
  if (auto problem = disk->readProblem(disk->volume().readToneAreas())) return failed(*problem);
  if (use == DiskUse::Write) disk->holdWrites();
  return disk;
}

std::optional<int> usedToneSlot(Session& session, Disk& disk, const std::string& tone) {
  const ToneLookup lookup = findTone(disk.volume(), tone);
  if (!lookup.found()) {
    session.fail(disk.name(), lookup.describe());
    return std::nullopt;
  }
  if (isFreeSlot(disk.volume(), lookup.slot)) {
    session.fail(disk.name(), "slot " + std::to_string(lookup.slot + 1) + " holds no tone");
    return std::nullopt;
  }
  return lookup.slot;
}

std::optional<std::vector<int>> usedToneSlots(Session& session, Disk& disk,
                                              const std::vector<std::string>& tones) {
  std::vector<int> slots;
  for (const std::string& tone : tones) {
    if (isTonePattern(tone)) {
      const std::vector<int> matching = findTonesMatching(disk.volume(), tone);
      if (matching.empty()) {
        session.fail(disk.name(), "no tone's name matches \"" + tone + "\"");
        return std::nullopt;
      }
      for (int slot : matching) {
        if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
      }
      continue;
    }
    std::optional<int> slot = usedToneSlot(session, disk, tone);
    if (!slot) return std::nullopt;
    if (std::find(slots.begin(), slots.end(), *slot) == slots.end()) slots.push_back(*slot);
  }
  return slots;
}

int freeSlotCount(const Volume& volume) {
  int count = 0;
  for (int slot = 0; slot < kToneSlots; ++slot) count += isFreeSlot(volume, slot);
  return count;
}

std::optional<ToneEntry> toneEntry(const Volume& volume, int slot) {
  for (ToneEntry& entry : listTones(volume).tones) {
    if (entry.slot == slot) return std::move(entry);
  }
  return std::nullopt;
}

std::string slotText(const Volume& volume, int slot) {
  std::string text = "slot " + std::to_string(slot + 1);
  if (std::optional<ToneEntry> entry = toneEntry(volume, slot)) {
    if (std::string name = toneName(*entry); !name.empty()) text += " (" + name + ")";
  }
  return text;
}

void addBankOption(CLI::App& command, std::string& bank, const std::string& help) {
  command.add_option("--bank", bank, help)
      ->type_name("A|B")
      ->transform(CLI::IsMember({"A", "B"}, CLI::ignore_case));
}

std::optional<int> bankNumber(const std::string& bank) {
  if (bank.empty()) return std::nullopt;
  return bank == "B" ? 1 : 0;
}

void printTones(Session& session, const Volume& volume, const std::vector<int>& slots) {
  std::vector<ToneEntry> tones;
  for (ToneEntry& entry : listTones(volume).tones) {
    if (std::find(slots.begin(), slots.end(), entry.slot) != slots.end()) {
      tones.push_back(std::move(entry));
    }
  }
  printToneTable(session.out(), tones, session.outIsTerminal());
}

}  // namespace tonarc::cli
