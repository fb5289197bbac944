#include "song/midi_file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tonarc {

std::variant<std::vector<uint8_t>, std::string> readMidiFileBytes(
    const std::filesystem::path& path) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return ec.message();
  if (size > kLargestMidiFile) return std::string("MIDI file is too big!");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string(std::strerror(errno));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace tonarc
