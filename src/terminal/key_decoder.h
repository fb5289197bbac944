#pragma once
// Turns the bytes a terminal sends for key presses into DOS key bytes: a plain
// key is its character code, an extended key is 0 followed by its PC scan code.
// Pure state machine: the caller feeds the bytes it read and tells it how much
// time passed without input; it never reads the terminal or the clock. Time
// matters for one thing only: a lone Esc is an Esc key once no further byte
// followed it within the escape timeout, while Esc followed quickly by more
// bytes is an escape sequence or an Alt key.
//
// Understood: xterm, VT220, rxvt and Linux console sequences (CSI and SS3,
// with xterm's and rxvt's modifier forms), Alt as an Esc prefix, UTF-8 input
// (as the code page 437 byte, or dropped when code page 437 has no such
// glyph). An unknown or broken sequence is swallowed whole. Esc followed by
// another Esc or by a control byte (Enter, Tab, Backspace ...) counts as the
// Esc key and then that key, so keys that reach us in one burst (a paste, a
// scripted session) keep their meaning.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tonarc {

class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kDefaultEscapeTimeout{25};

  explicit KeyDecoder(std::chrono::milliseconds escapeTimeout = kDefaultEscapeTimeout)
      : escapeTimeout_(escapeTimeout) {}

  // One byte as the terminal sent it.
  void feed(uint8_t byte);
  void feed(std::string_view bytes) {
    for (char c : bytes) feed(static_cast<uint8_t>(c));
  }
  // Time that passed since the last byte without another one arriving.
  void elapse(std::chrono::milliseconds idle);

  // True while an escape sequence is incomplete and only time can settle it;
  // the caller then waits at most timeLeft() for the next byte.
  bool waitingForTime() const;
  std::chrono::milliseconds timeLeft() const;

  bool hasKeyBytes() const { return !out_.empty(); }
  // The next DOS key byte; only when hasKeyBytes().
  uint8_t takeKeyByte();
  // Drops the key bytes decoded but not taken. A sequence in progress is kept,
  // so its remaining bytes never turn into plain keys.
  void dropKeyBytes() { out_.clear(); }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };

  void ground(uint8_t byte);
  void afterEscape(uint8_t byte);
  void inSequence(uint8_t byte);
  void inUtf8(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishSs3(uint8_t final);
  void plain(uint8_t byte) { out_.push_back(byte); }
  void extended(uint8_t scanCode);
  void toGround() {
    state_ = State::Ground;
    params_.clear();
  }

  std::chrono::milliseconds escapeTimeout_;
  std::chrono::milliseconds idle_{0};
  State state_ = State::Ground;
  std::string params_;  // parameter and intermediate bytes of a CSI or SS3 sequence
  char32_t codePoint_ = 0;
  int utf8Missing_ = 0;       // continuation bytes still expected
  char32_t utf8Minimum_ = 0;  // the smallest code point this length may encode
  bool utf8Discard_ = false;  // the character came with Alt: no key
  std::deque<uint8_t> out_;
};

}  // namespace tonarc
