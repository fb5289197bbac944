#pragma once
// The image whose journal the journal target is given, and which its seeds
// were made of: a few KB of a pattern that repeats nowhere inside it, so a
// byte put back at the wrong offset shows.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonarc::fuzzing {

inline std::vector<uint8_t> journalTargetImage() {
  std::vector<uint8_t> bytes(4096);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8) * 7 + 1);
  return bytes;
}

}  // namespace tonarc::fuzzing
