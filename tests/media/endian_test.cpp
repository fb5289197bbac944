#include "media/endian.h"

#include <gtest/gtest.h>

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace tonarc::endian {
namespace {

// One integer type of the formats: its bytes for a value, and each way in
// and out of them.
struct Width {
  const char* name;
  uint32_t value;
  std::vector<uint8_t> bytes;
  uint32_t (*load)(const uint8_t*);
  void (*store)(uint8_t*, uint32_t);
  uint32_t (*fieldGet)(const uint8_t*);
  void (*fieldSet)(uint8_t*, uint32_t);
};

template <typename Field>
uint32_t fieldGet(const uint8_t* p) {
  Field f;
  std::copy_n(p, sizeof f, f.b.begin());
  return f.get();
}
template <typename Field>
void fieldSet(uint8_t* p, uint32_t v) {
  Field f{};
  f.set(static_cast<decltype(f.get())>(v));
  std::copy(f.b.begin(), f.b.end(), p);
}

const std::vector<Width>& widths() {
  static const std::vector<Width> all = {
      {"Le16",
       0x1234,
       {0x34, 0x12},
       [](const uint8_t* p) -> uint32_t { return le16(p); },
       [](uint8_t* p, uint32_t v) { putLe16(p, static_cast<uint16_t>(v)); },
       fieldGet<Le16>,
       fieldSet<Le16>},
      {"Be16",
       0x1234,
       {0x12, 0x34},
       [](const uint8_t* p) -> uint32_t { return be16(p); },
       [](uint8_t* p, uint32_t v) { putBe16(p, static_cast<uint16_t>(v)); },
       fieldGet<Be16>,
       fieldSet<Be16>},
      {"Le24", 0x036000, {0x00, 0x60, 0x03}, le24, putLe24, fieldGet<Le24>, fieldSet<Le24>},
      {"Be24", 0x036000, {0x03, 0x60, 0x00}, be24, putBe24, fieldGet<Be24>, fieldSet<Be24>},
      {"Le32", 0x89ABCDEF, {0xEF, 0xCD, 0xAB, 0x89}, le32, putLe32, fieldGet<Le32>, fieldSet<Le32>},
      {"Be32", 0x89ABCDEF, {0x89, 0xAB, 0xCD, 0xEF}, be32, putBe32, fieldGet<Be32>, fieldSet<Be32>},
  };
  return all;
}

TEST(Endian, EachWidthWritesItsBytesAndNothingBeside) {
  for (const Width& w : widths()) {
    const size_t n = w.bytes.size();
    for (auto store : {w.store, w.fieldSet}) {
      std::array<uint8_t, 6> buffer;
      buffer.fill(0xAA);
      store(buffer.data() + 1, w.value);
      EXPECT_EQ(buffer[0], 0xAA) << w.name;
      EXPECT_EQ(buffer[n + 1], 0xAA) << w.name;
      EXPECT_TRUE(std::equal(w.bytes.begin(), w.bytes.end(), buffer.begin() + 1)) << w.name;
    }
    EXPECT_EQ(w.load(w.bytes.data()), w.value) << w.name;
    EXPECT_EQ(w.fieldGet(w.bytes.data()), w.value) << w.name;
  }
}

TEST(Endian, RoundTripsTheWholeRangeOfEachWidth) {
  for (const Width& w : widths()) {
    const int bits = static_cast<int>(w.bytes.size()) * 8;
    const uint32_t top = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (uint32_t v : {0u, 1u, 0x80u, 0xFFu, 0x100u, top / 2, top / 2 + 1, top - 1, top}) {
      std::array<uint8_t, 4> buffer{};
      w.store(buffer.data(), v);
      EXPECT_EQ(w.load(buffer.data()), v) << w.name;
      w.fieldSet(buffer.data(), v);
      EXPECT_EQ(w.fieldGet(buffer.data()), v) << w.name;
    }
  }
}

TEST(Endian, TwentyFourBitsDropTheTopByte) {
  std::array<uint8_t, 4> buffer{};
  buffer[3] = 0x55;
  putBe24(buffer.data(), 0x12345678);
  EXPECT_EQ(be24(buffer.data()), 0x345678u);
  putLe24(buffer.data(), 0x12345678);
  EXPECT_EQ(le24(buffer.data()), 0x345678u);
  EXPECT_EQ(buffer[3], 0x55);
}

TEST(Endian, SpanLoadsAndStoresAgreeWithTheFieldFunctions) {
  const std::array<uint8_t, 4> bytes = {0x01, 0x82, 0x43, 0xF4};
  std::span<const uint8_t, 4> all(bytes);
  EXPECT_EQ(loadBig(all), be32(bytes.data()));
  EXPECT_EQ(loadLittle(all), le32(bytes.data()));
  EXPECT_EQ(loadBig(all.first<3>()), be24(bytes.data()));
  EXPECT_EQ(loadLittle(all.first<2>()), le16(bytes.data()));
  EXPECT_EQ(loadBig(all.first<1>()), 0x01u);

  std::array<uint8_t, 4> out{};
  storeBig(std::span<uint8_t, 3>(out.data(), 3), 0xABCDEF);
  EXPECT_EQ(be24(out.data()), 0xABCDEFu);
  storeLittle(std::span<uint8_t, 4>(out), 0x01020304);
  EXPECT_EQ(le32(out.data()), 0x01020304u);
}

struct Sample {
  uint8_t kind;
  Be16 count;
  Le32 length;
  std::array<char, 3> tag;
};
static_assert(sizeof(Sample) == 10);

TEST(Endian, RecordAtSeesAndChangesTheBufferInPlace) {
  std::array<uint8_t, 10> bytes = {7, 0x01, 0x02, 0x10, 0x20, 0x30, 0x40, 'a', 'b', 'c'};
  Sample& s = recordAt<Sample>(bytes);
  EXPECT_EQ(static_cast<void*>(&s), static_cast<void*>(bytes.data()));
  EXPECT_EQ(s.kind, 7);
  EXPECT_EQ(s.count.get(), 0x0102);
  EXPECT_EQ(s.length.get(), 0x40302010u);
  EXPECT_EQ(s.tag[2], 'c');

  s.count.set(0xBEEF);
  s.length.set(5);
  EXPECT_EQ(bytes[1], 0xBE);
  EXPECT_EQ(bytes[2], 0xEF);
  EXPECT_EQ(bytes[3], 5);
  EXPECT_EQ(bytes[6], 0);

  const auto& readOnly = bytes;
  static_assert(std::is_const_v<std::remove_reference_t<decltype(recordAt<Sample>(readOnly))>>);
  EXPECT_EQ(recordAt<Sample>(readOnly).count.get(), 0xBEEF);

  // A record seen in a part of a larger buffer.
  std::array<uint8_t, 30> larger{};
  recordAt<Sample>(std::span(larger).subspan<10, 10>()).kind = 9;
  EXPECT_EQ(larger[10], 9);
}

TEST(Endian, BytesOfARecordRoundTrip) {
  Sample s{};
  s.kind = 3;
  s.count.set(0x0A0B);
  s.length.set(0x01020304);
  s.tag = {'x', 'y', 'z'};
  auto bytes = bytesOf(s);
  static_assert(bytes.extent == sizeof(Sample));
  const std::array<uint8_t, 10> want = {3, 0x0A, 0x0B, 0x04, 0x03, 0x02, 0x01, 'x', 'y', 'z'};
  EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin()));

  std::array<uint8_t, 10> copy{};
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  const Sample& back = recordAt<Sample>(std::as_const(copy));
  EXPECT_EQ(back.length.get(), 0x01020304u);
  EXPECT_EQ(back.tag[0], 'x');
  static_assert(std::is_const_v<decltype(bytesOf(back))::element_type>);
}

}  // namespace
}  // namespace tonarc::endian
