#pragma once
// Reading and writing integers of a given byte order in byte buffers: the one
// place where the formats' byte orders are spelled out. Records of the disk
// and of PC files build their named fields on these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace tonarc::endian {

template <size_t N>
constexpr uint32_t loadBig(std::span<const uint8_t, N> bytes) {
  static_assert(N >= 1 && N <= 4);
  uint32_t value = 0;
  for (size_t i = 0; i < N; ++i) value = (value << 8) | bytes[i];
  return value;
}

template <size_t N>
constexpr uint32_t loadLittle(std::span<const uint8_t, N> bytes) {
  static_assert(N >= 1 && N <= 4);
  uint32_t value = 0;
  for (size_t i = N; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

template <size_t N>
constexpr void storeBig(std::span<uint8_t, N> bytes, uint32_t value) {
  static_assert(N >= 1 && N <= 4);
  for (size_t i = N; i-- > 0;) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

template <size_t N>
constexpr void storeLittle(std::span<uint8_t, N> bytes, uint32_t value) {
  static_assert(N >= 1 && N <= 4);
  for (size_t i = 0; i < N; ++i) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// The same at a byte offset of a buffer of any extent. The caller has checked
// that offset + N lies inside it.
constexpr uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
constexpr uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
constexpr uint32_t le24(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}
constexpr uint32_t be24(const uint8_t* p) {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
constexpr uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | be24(p + 1); }

constexpr uint64_t le64(const uint8_t* p) {
  return uint64_t{le32(p)} | (uint64_t{le32(p + 4)} << 32);
}
constexpr void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void putBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
constexpr void putLe32(uint8_t* p, uint32_t v) {
  putLe16(p, static_cast<uint16_t>(v));
  putLe16(p + 2, static_cast<uint16_t>(v >> 16));
}
constexpr void putLe24(uint8_t* p, uint32_t v) {
  putLe16(p, static_cast<uint16_t>(v));
  p[2] = static_cast<uint8_t>(v >> 16);
}
constexpr void putBe24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
constexpr void putBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  putBe24(p + 1, v);
}

// Fixed-width fields of a packed record: a struct of these has no padding,
// alignment 1 and the size of its bytes, which a static_assert then checks.
struct Le16 {
  std::array<uint8_t, 2> b;
  constexpr uint16_t get() const { return le16(b.data()); }
  constexpr void set(uint16_t v) { putLe16(b.data(), v); }
};
struct Be16 {
  std::array<uint8_t, 2> b;
  constexpr uint16_t get() const { return be16(b.data()); }
  constexpr void set(uint16_t v) { putBe16(b.data(), v); }
};
struct Le24 {
  std::array<uint8_t, 3> b;
  constexpr uint32_t get() const { return le24(b.data()); }
  constexpr void set(uint32_t v) { putLe24(b.data(), v); }
};
struct Be24 {
  std::array<uint8_t, 3> b;
  constexpr uint32_t get() const { return be24(b.data()); }
  constexpr void set(uint32_t v) { putBe24(b.data(), v); }
};
struct Le32 {
  std::array<uint8_t, 4> b;
  constexpr uint32_t get() const { return le32(b.data()); }
  constexpr void set(uint32_t v) { putLe32(b.data(), v); }
};
struct Le64 {
  std::array<uint8_t, 8> b;
  constexpr uint64_t get() const { return le64(b.data()); }
  constexpr void set(uint64_t v) {
    putLe32(b.data(), static_cast<uint32_t>(v));
    putLe32(b.data() + 4, static_cast<uint32_t>(v >> 32));
  }
};
struct Be32 {
  std::array<uint8_t, 4> b;
  constexpr uint32_t get() const { return be32(b.data()); }
  constexpr void set(uint32_t v) { putBe32(b.data(), v); }
};
static_assert(sizeof(Le16) == 2 && sizeof(Be16) == 2 && sizeof(Le24) == 3 && sizeof(Be24) == 3 &&
              sizeof(Le32) == 4 && sizeof(Be32) == 4 && sizeof(Le64) == 8 && alignof(Be24) == 1 && alignof(Le32) == 1);

// The record that a buffer of exactly its size holds, seen in place: a
// reference into the bytes, const when they are. Records are built of bytes,
// characters and the types above only, so they have alignment 1 and every
// access through them is a byte access. A buffer of another size, or of a
// size known only at run time, does not compile.
template <typename Record, typename Bytes>
auto& recordAt(Bytes&& bytes) {
  auto span = std::span(bytes);
  using Byte = typename decltype(span)::element_type;
  static_assert(std::is_same_v<std::remove_const_t<Byte>, uint8_t>, "a record lies in bytes");
  static_assert(decltype(span)::extent == sizeof(Record), "the buffer is not the record's size");
  static_assert(alignof(Record) == 1 && std::is_trivially_copyable_v<Record>);
  if constexpr (std::is_const_v<Byte>) {
    return *reinterpret_cast<const Record*>(span.data());
  } else {
    return *reinterpret_cast<Record*>(span.data());
  }
}

// The bytes of a record, as the disk or the file holds them.
template <typename Record>
auto bytesOf(Record& record) {
  static_assert(alignof(Record) == 1 && std::is_trivially_copyable_v<Record>);
  using Byte = std::conditional_t<std::is_const_v<Record>, const uint8_t, uint8_t>;
  return std::span<Byte, sizeof(Record)>(reinterpret_cast<Byte*>(&record), sizeof(Record));
}

}  // namespace tonarc::endian
