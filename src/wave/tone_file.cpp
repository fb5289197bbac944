#include "wave/tone_file.h"

namespace tonarc {

namespace {
constexpr std::array<char, 4> kToneFileMark = {'R', 'T', 'O', 'N'};
}  // namespace

std::array<uint8_t, kToneFileBytes> makeToneFile(const ToneRecord& record) {
  std::array<uint8_t, kToneFileBytes> bytes{};
  ToneFileRecord& file = endian::recordAt<ToneFileRecord>(bytes);
  file.mark = kToneFileMark;
  file.units.set(record.entry.subtone == 1 ? 0 : record.entry.unitCount);
  file.tone = record;
  return bytes;
}

bool readToneFile(std::span<const uint8_t> bytes, ToneRecord& record) {
  if (bytes.size() < static_cast<size_t>(kToneFileBytes)) return false;
  const ToneFileRecord& file =
      endian::recordAt<ToneFileRecord>(bytes.first<sizeof(ToneFileRecord)>());
  if (file.mark != kToneFileMark) return false;
  record = file.tone;
  return true;
}

std::string exportBaseName(std::span<const char, 8> name) {
  std::string base;
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (c <= 0x20 || (c >= 0x7B && c <= 0x7F)) continue;
    if (c == '.' || c == '"' || c == '\'' || c == '\\' || c == '/') c = '_';
    base += static_cast<char>(c);
  }
  return base.empty() ? "nameless" : base;
}

std::string numberedName(std::string_view base, int number) {
  return std::string(base) + "-" + std::to_string(number);
}

}  // namespace tonarc
