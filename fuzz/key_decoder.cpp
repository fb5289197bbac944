// The bytes a terminal sends, with pauses: 0xFF n waits n milliseconds
// without input, 0xFF 0xFF is the byte 0xFF itself, every other byte is fed.

#include "terminal/key_decoder.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  using std::chrono::milliseconds;
  KeyDecoder decoder;
  auto drain = [&] {
    for (int taken = 0; decoder.hasKeyBytes(); ++taken) {
      (void)decoder.takeKeyByte();
      if (taken > 64) std::abort();  // a few bytes never make more than a few keys
    }
  };
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte == 0xFF && i + 1 < size && data[i + 1] != 0xFF) {
      decoder.elapse(milliseconds{data[++i]});
    } else {
      if (byte == 0xFF && i + 1 < size) ++i;
      decoder.feed(byte);
    }
    if (decoder.timeLeft() > KeyDecoder::kDefaultEscapeTimeout) std::abort();
    if (!decoder.waitingForTime() && decoder.timeLeft().count() != 0) std::abort();
    if (i % 8 == 7) drain();
  }
  // Once the timeout has run out, nothing waits any longer.
  decoder.elapse(KeyDecoder::kDefaultEscapeTimeout);
  if (decoder.waitingForTime()) std::abort();
  drain();
  return 0;
}
