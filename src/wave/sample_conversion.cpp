#include "wave/sample_conversion.h"

#include "media/endian.h"
#include "volume/tone_record.h"

namespace tonarc {

void packBlock(ConstPcmBlock pcm, PackedBlock packed) {
  // Four samples a step, from one load: each pair's two 16-bit words (low
  // byte first) become three bytes, the high bytes either side of the top
  // nibbles of the low ones.
  static_assert(kPcmBlockBytes % 8 == 0 && kBlockBytes % 6 == 0);
  for (size_t p = 0; p < kPcmBlockBytes / 8; ++p) {
    const uint64_t four = endian::le64(&pcm[8 * p]);
    uint8_t* out = &packed[6 * p];
    for (int k = 0; k < 2; ++k) {
      const auto pair = static_cast<uint32_t>(four >> (32 * k));
      out[3 * k] = static_cast<uint8_t>(pair >> 8);
      out[3 * k + 1] = static_cast<uint8_t>((pair & 0xF0) | ((pair >> 20) & 0x0F));
      out[3 * k + 2] = static_cast<uint8_t>(pair >> 24);
    }
  }
}

void unpackBlock(ConstPackedBlock packed, PcmBlock pcm) {
  for (int p = 0; p < kBlockBytes / 3; ++p) {
    const uint8_t* in = &packed[3 * p];
    uint8_t* out = &pcm[4 * p];
    out[0] = static_cast<uint8_t>(in[1] & 0xF0);
    out[1] = in[0];
    out[2] = static_cast<uint8_t>((in[1] & 0x0F) << 4);
    out[3] = in[2];
  }
}

void widen8Bit(std::span<uint8_t> buffer, size_t n) {
  for (size_t i = n; i-- > 0;) {
    uint8_t v = buffer[i];
    buffer[2 * i] = 0;
    buffer[2 * i + 1] = v == 0 ? 0 : static_cast<uint8_t>(v ^ 0x80);
  }
}

SampleLocation locateSample(int bank, int firstUnit, uint32_t s) {
  int unit = firstUnit + static_cast<int>(s / kSamplesPerUnit);
  int block = static_cast<int>(s % kSamplesPerUnit) / kSamplesPerBlock;
  int index = static_cast<int>(s % kSamplesPerBlock);
  return {firstSectorOfUnit(bank, unit) + kSectorsPerBlock * block, index};
}

}  // namespace tonarc
