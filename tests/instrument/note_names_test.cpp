#include "instrument/note_names.h"

#include <gtest/gtest.h>

namespace tonarc {
namespace {

TEST(KeyNames, NamesAndNumbersAsPeopleWriteThem) {
  struct Case {
    const char* text;
    std::optional<int> key;
  } cases[] = {
      {"C4", 60},  {"c4", 60},  {"A0", 21},   {"C8", 108}, {"C-1", 0},  {"G9", 127},
      {"C#4", 61}, {"c#4", 61}, {"Cs4", 61},  {"Db4", 61}, {"db4", 61}, {"Bb2", 46},
      {"bb2", 46}, {"B3", 59},  {"H4", 71},   {"C-4", 60}, {"F#-1", 6}, {"Ab-1", 8},
      {"0", 0},    {"60", 60},  {"127", 127}, {"128", {}}, {"G#9", {}}, {"Cb-1", {}},
      {"X4", {}},  {"C", {}},   {"C44", {}},  {"", {}},    {"C#", {}},  {"-1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseKeyName(c.text), c.key) << c.text;
}

TEST(KeyNames, TheRootKeyOfAFileName) {
  struct Case {
    const char* file;
    std::optional<int> key;
  } cases[] = {
      {"PIANO-C4.wav", 60},  {"Bass_F#1.aif", 30},
      {"pad a#3.flac", 58},  {"60.wav", 60},
      {"Piano_060.wav", 60}, {"Strings_A2_sus.wav", 45},
      {"Choir C-1.wav", 0},  {"Organ-C-4.wav", 60},
      {"Flute.Eb5.wav", 75}, {"E-Piano.wav", {}},
      {"Piano 2.wav", {}},   {"PIANO.wav", {}},
      {"PIANOC4.wav", {}},   {"kick.wav", {}},
      {"Take 200.wav", {}},  {"Pad_A3_120bpm.wav", 57},
      {"noext-C2", 36},
  };
  for (const Case& c : cases) EXPECT_EQ(rootKeyFromFileName(c.file), c.key) << c.file;
}

}  // namespace
}  // namespace tonarc
