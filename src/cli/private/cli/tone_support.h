#pragma once
// What the tone commands share: a disk opened with its tone catalogue read,
// TONE arguments found, --bank, and the tones a command made, listed.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/session.h"
#include "tones/listing.h"

namespace tonarc::cli {

enum class DiskUse : uint8_t { Read, Write };

// IMAGE opened as a W-30 or S-550 Sound & Song disk with its tone directory
// and tone area read. To be written, an image holds the writes until
// Disk::commit(). nullptr after saying on stderr why not.
std::unique_ptr<Disk> openToneDisk(Session& session, const std::string& path, DiskUse use);

// The slot (0-31) of a TONE argument that holds a tone (findTone: a slot
// number 1-32 or a name). nullopt after saying on stderr why not.
std::optional<int> usedToneSlot(Session& session, Disk& disk, const std::string& tone);
// The same for every argument, each slot once, in the order given.
std::optional<std::vector<int>> usedToneSlots(Session& session, Disk& disk,
                                              const std::vector<std::string>& tones);

// The free slots of the volume's tone area.
int freeSlotCount(const Volume& volume);

// The listing's entry of a slot that is not free.
std::optional<ToneEntry> toneEntry(const Volume& volume, int slot);
// "slot 3 (PIANO)".
std::string slotText(const Volume& volume, int slot);

// --bank A|B (either case), into `bank`.
void addBankOption(CLI::App& command, std::string& bank, const std::string& help);
// The bank of a --bank value: 0 A, 1 B; none when it was not given.
std::optional<int> bankNumber(const std::string& bank);

// The tones of these slots as list shows them.
void printTones(Session& session, const Volume& volume, const std::vector<int>& slots);

}  // namespace tonarc::cli
