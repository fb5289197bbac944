// What a stick gives the program to read: an IMG.CFG someone wrote, and
// the memo lines, tone names and file names that become file names there.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tones/emulator_config.h"
#include "tones/stick_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& item : w30ConfigDifferences(text)) {
    if (item.empty()) std::abort();
  }

  constexpr size_t kLongest = 60;
  const std::string stem = safeStickStem(text, kLongest);
  if (stem.size() > kLongest) std::abort();
  if (!stem.empty() && (stem.front() == ' ' || stem.back() == ' ')) std::abort();
  for (size_t k = 0; k < stem.size(); ++k) {
    const char c = stem[k];
    if (c < 0x20 || c > 0x7E) std::abort();  // printable ASCII only
    if (std::string_view("\"*/:<>?\\|.").find(c) != std::string_view::npos) std::abort();
    if (c == ' ' && k > 0 && stem[k - 1] == ' ') std::abort();
  }
  // A name made safe stays as it is.
  if (safeStickStem(stem, kLongest) != stem) std::abort();

  if (auto slot = slotOfName("DSKA", text); slot && (*slot < 0 || *slot >= kStickSlots)) {
    std::abort();
  }
  return 0;
}
