#include "volume/tone_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tonarc {
namespace {

using Block = std::array<uint8_t, kToneBlockBytes>;

// Every byte different, so a write to a neighbour shows.
Block patterned() {
  Block block;
  for (int i = 0; i < kToneBlockBytes; ++i) block[i] = static_cast<uint8_t>(0x40 + i);
  return block;
}

struct Bytes {
  int offset;
  std::vector<uint8_t> values;
};

ToneRecord& record(Block& block) { return endian::recordAt<ToneRecord>(block); }

void put(Block& block, const Bytes& bytes) {
  for (size_t i = 0; i < bytes.values.size(); ++i) block[bytes.offset + i] = bytes.values[i];
}

TEST(ToneFields, ValuesAsTheirRowsShowThem) {
  enum Row { Name, Orig, Start, End, Loop, Mode, Level, Follow, Fine, Plfo, Rate, LoopTune, Out };
  struct Case {
    Row row;
    Bytes bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {Name, {0, {'P', 'I', 'A', 'N', 'O', ' ', '1', ' '}}, "PIANO 1 "},
      {Name, {0, {'A', 'B', 'C', 0, 'X', 'Y', 'Z', 'W'}}, "ABC     "},
      {Orig, {12, {72}}, "C-5     "},
      {Orig, {12, {61}}, "C#4     "},
      {Start, {16, {0x03, 0x60, 0x00}}, "221184  "},
      {Start, {16, {0, 0, 0}}, "     0  "},
      {End, {19, {0x00, 0x01, 0x00}}, "   256  "},
      {Loop, {22, {0x00, 0x30, 0x39}}, " 12345  "},
      {Mode, {25, {0}}, "Forward "},
      {Mode, {25, {1}}, "Alter   "},
      {Mode, {25, {2}}, "One Shot"},
      {Mode, {25, {3}}, "Reverse "},
      {Mode, {25, {200}}, "Mode 200"},  // never written by the instrument
      {Level, {71, {127}}, "127     "},
      {Level, {71, {7}}, "  7     "},
      {Follow, {105, {0}}, "Off     "},
      {Follow, {105, {1}}, "On      "},
      {Follow, {105, {9}}, "On      "},
      {Fine, {37, {0xC0}}, "-64     "},
      {Fine, {37, {0x3F}}, " 63     "},
      {Fine, {37, {0xFF}}, "- 1     "},
      {Fine, {37, {0}}, "  0     "},
      {Plfo, {33, {0}}, "  0     "},
      {Rate, {28, {88}}, " 88     "},
      {LoopTune, {88, {0xF6}}, "-10     "},
      {Out, {8, {0}}, " 1      "},
      {Out, {8, {7}}, " 8      "},
  };
  for (const Case& c : cases) {
    Block block = patterned();
    put(block, c.bytes);
    EXPECT_EQ(formatField(record(block), kToneFields[c.row]), c.text) << "row " << c.row;
  }
}

// Values that no editor writes but a disk may hold: stepping only ever moves
// them back towards the range, one step at a time, and never wraps.
TEST(ToneFields, ValuesBeyondALimitStepOnlyBackTowardsTheRange) {
  struct Case {
    int row;
    Bytes bytes;
    int direction;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {2, {16, {0xFF, 0xFF, 0xFF}}, 1, {0xFF, 0xFF, 0xFF}},
      {2, {16, {0xFF, 0xFF, 0xFF}}, -1, {0xFF, 0xFF, 0xFE}},
      {5, {25, {9}}, 1, {9}},
      {5, {25, {9}}, -1, {8}},
      {6, {71, {255}}, 1, {255}},
      {6, {71, {255}}, -1, {254}},
      {7, {105, {4}}, -1, {3}},
      {8, {37, {0x50}}, 1, {0x50}},  // +80
      {8, {37, {0x50}}, -1, {0x4F}},
      {8, {37, {0x80}}, -1, {0x80}},  // -128
      {8, {37, {0x80}}, 1, {0x81}},
      {12, {8, {9}}, 1, {9}},
      {12, {8, {9}}, -1, {8}},
  };
  for (const Case& c : cases) {
    Block block = patterned();
    put(block, c.bytes);
    Block want = block;
    put(want, {c.bytes.offset, c.want});
    bool changed = stepField(record(block), kToneFields[c.row], c.direction);
    EXPECT_EQ(changed, c.want != c.bytes.values) << "row " << c.row << " dir " << c.direction;
    EXPECT_EQ(block, want) << "row " << c.row << " dir " << c.direction;
  }
}

TEST(ToneFields, TypingTouchesOnlyTheFieldsBytes) {
  struct Case {
    int row;
    uint32_t magnitude;
    bool minus;
    Bytes want;
  };
  const Case cases[] = {
      {3, 999999, false, {19, {0x03, 0x60, 0x00}}},
      {4, 70000, true, {22, {0x01, 0x11, 0x70}}},
      {6, 999, false, {71, {127}}},
      {11, 0, true, {88, {0}}},
      {11, 999, true, {88, {0}}},
      {11, 63, true, {88, {0xC1}}},
  };
  for (const Case& c : cases) {
    Block block = patterned();
    Block want = block;
    put(want, c.want);
    enterNumber(record(block), kToneFields[c.row], c.magnitude, c.minus);
    EXPECT_EQ(block, want) << "row " << c.row << " typed " << c.magnitude;
  }

  Block block = patterned();
  Block want = block;
  put(want, {0, {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '}});
  enterName(record(block), "ab");
  EXPECT_EQ(block, want);
  enterName(record(block), "");
  EXPECT_EQ(block, want);
}

}  // namespace
}  // namespace tonarc
