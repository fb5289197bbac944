#pragma once
// What play, plot and show --wave share: a tone's record and the samples of
// its area, read from an open disk, and a key or a length given on the
// command line.

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "volume/tone_record.h"

namespace tonarc::cli {

struct ToneWithSamples {
  int slot = 0;
  ToneRecord record{};
  std::shared_ptr<const std::vector<int16_t>> samples;
};

// The tone of a used slot with the samples of its area; nullopt after
// saying on stderr why not (a slot of no bank, a read that failed).
std::optional<ToneWithSamples> readToneWithSamples(Session& session, Disk& disk, int slot);

// --key NOTE: a MIDI number 0-127 or a note name (C4 is 60, A#3, Bb2, the
// editor's C-4), checked as the command line is read.
CLI::Option* addKeyOption(CLI::App& command, std::string& key, const std::string& help);

}  // namespace tonarc::cli

namespace tonarc::cli {

// show --wave: the tone's samples from start to end in braille with start,
// loop and end marked, and its loop seam, on stdout.
int printWavePicture(Session& session, Disk& disk, int slot);

}  // namespace tonarc::cli
