#include "wave/sample_conversion.h"

#include "volume/tone_record.h"

namespace tonarc {

void packBlock(ConstPcmBlock pcm, PackedBlock packed) {
  for (int p = 0; p < kBlockBytes / 3; ++p) {
    const uint8_t* a = &pcm[4 * p];  // low byte, high byte of sample 2p
    const uint8_t* b = a + 2;
    uint8_t* out = &packed[3 * p];
    out[0] = a[1];
    out[1] = static_cast<uint8_t>((a[0] & 0xF0) | (b[0] >> 4));
    out[2] = b[1];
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
