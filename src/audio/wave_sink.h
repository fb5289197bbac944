#pragma once
// What would be played, as a WAVE file: 16-bit PCM of the stream's rate and
// channels, made whole or not at all.

#include <filesystem>
#include <optional>
#include <string>

#include "audio/sound_stream.h"
#include "media/file_ops.h"

namespace tonarc {

// Pumps the stream, one that knows its length, into a WAVE file at target;
// nullopt once target holds it, else why not (target then is as it was).
std::optional<std::string> writeSoundFile(SoundStream& stream, const std::filesystem::path& target,
                                          FileOps& ops = systemFileOps());

}  // namespace tonarc
