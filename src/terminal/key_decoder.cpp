#include "terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>

#include "terminal/console.h"
#include "terminal/cp437.h"

namespace tonarc {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxParams = 16;  // longer parameter strings are no key we know

// The scan codes of an extended key with Shift, Ctrl and Alt held; 0 where the
// PC keyboard has no code of its own and delivers the unmodified key.
struct ModifiedCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ModifiedCodes, 22> kModified = {{
    {scan::kUp, 0, 0x8D, 0x98},    {scan::kDown, 0, 0x91, 0xA0}, {scan::kLeft, 0, 0x73, 0x9B},
    {scan::kRight, 0, 0x74, 0x9D}, {scan::kHome, 0, 0x77, 0x97}, {scan::kEnd, 0, 0x75, 0x9F},
    {scan::kPgUp, 0, 0x84, 0x99},  {scan::kPgDn, 0, 0x76, 0xA1}, {scan::kIns, 0, 0x92, 0xA2},
    {scan::kDel, 0, 0x93, 0xA3},   {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},      {0x3D, 0x56, 0x60, 0x6A},     {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},      {0x40, 0x59, 0x63, 0x6D},     {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},      {0x43, 0x5C, 0x66, 0x70},     {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},                                                               // F11
    {0x86, 0x88, 0x8A, 0x8C},                                                               // F12
}};

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
constexpr int kMaxModifier = 16;

// The PC keyboard lets Alt win over Ctrl and Ctrl over Shift.
uint8_t applyModifiers(uint8_t scanCode, int modifierParam) {
  int bits = modifierParam > 1 ? modifierParam - 1 : 0;
  for (const auto& codes : kModified) {
    if (codes.plain != scanCode) continue;
    uint8_t code = 0;
    if (bits & (2 | 8)) {
      code = codes.alt;
    } else if (bits & 4) {
      code = codes.ctrl;
    } else if (bits & 1) {
      code = codes.shift;
    }
    return code != 0 ? code : scanCode;
  }
  return scanCode;
}

// The VT220 numbered keys, ESC [ n ~.
std::optional<uint8_t> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(0x3B + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(0x40 + number - 17);
    case 23:
      return 0x85;
    case 24:
      return 0x86;
    default:
      return std::nullopt;
  }
}

// The keys that end in a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A ...
std::optional<uint8_t> letterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(0x3B + final - 'P');
    default:
      return std::nullopt;
  }
}

// The PC's Alt+letter and Alt+digit scan codes, by the key's character.
std::optional<uint8_t> altKey(uint8_t ch) {
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x78 + ch - '1');
  if (ch == '0') return 0x81;
  if (ch == '-') return 0x82;
  if (ch == '=') return 0x83;
  return std::nullopt;
}

// The parameters of a sequence, "n;m": the first and second number, 1 where
// absent. Nothing when the text is not of that form.
struct Params {
  int first = 1;
  int second = 1;
  int count = 0;
};

std::optional<Params> parseParams(std::string_view text) {
  Params params;
  if (text.empty()) return params;
  int index = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(start, end - start);
    int value = 1;
    if (!field.empty()) {
      auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
    }
    if (index == 0) params.first = value;
    if (index == 1) params.second = value;
    ++index;
    start = end + 1;
  }
  params.count = index;
  return params;
}

}  // namespace

void KeyDecoder::feed(uint8_t byte) {
  idle_ = std::chrono::milliseconds{0};
  switch (state_) {
    case State::Ground:
      ground(byte);
      break;
    case State::Escape:
      afterEscape(byte);
      break;
    case State::Csi:
    case State::Ss3:
    case State::LinuxFunction:
      inSequence(byte);
      break;
    case State::Utf8:
      inUtf8(byte);
      break;
  }
}

void KeyDecoder::elapse(std::chrono::milliseconds idle) {
  if (!waitingForTime()) return;
  idle_ += idle;
  if (idle_ < escapeTimeout_) return;
  // Nothing more came: what we hold is all the terminal sent for this key.
  if (state_ == State::Escape) {
    plain(kEsc);
  } else if (state_ == State::Ss3 && params_.empty()) {
    extended(*altKey('O'));
  }
  toGround();
}

bool KeyDecoder::waitingForTime() const {
  return state_ == State::Escape || state_ == State::Csi || state_ == State::Ss3 ||
         state_ == State::LinuxFunction;
}

std::chrono::milliseconds KeyDecoder::timeLeft() const {
  if (!waitingForTime() || idle_ >= escapeTimeout_) return std::chrono::milliseconds{0};
  return escapeTimeout_ - idle_;
}

uint8_t KeyDecoder::takeKeyByte() {
  uint8_t byte = out_.front();
  out_.pop_front();
  return byte;
}

void KeyDecoder::extended(uint8_t scanCode) {
  out_.push_back(0);
  out_.push_back(scanCode);
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte == 0x0D || byte == 0x0A) {
    plain(0x0D);
  } else if (byte == 0x7F || byte == 0x08) {
    plain(0x08);
  } else if (byte == 0x00) {
    // Ctrl+@: the PC delivers it as an extended key, never as a lone 0.
    extended(0x03);
  } else if (byte < 0x80) {
    plain(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::Utf8;
    utf8Discard_ = false;
    utf8Missing_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    codePoint_ = byte & (0x3F >> utf8Missing_);
    utf8Minimum_ = utf8Missing_ == 1 ? 0x80 : utf8Missing_ == 2 ? 0x800 : 0x10000;
  }
  // Any other byte (a stray continuation, an invalid lead) is no key.
}

void KeyDecoder::afterEscape(uint8_t byte) {
  if (byte == '[') {
    state_ = State::Csi;
    params_.clear();
  } else if (byte == 'O') {
    state_ = State::Ss3;
    params_.clear();
  } else if (byte == kEsc) {
    plain(kEsc);  // and the second one waits for what follows it
  } else if (byte < 0x20 || byte == 0x7F) {
    plain(kEsc);
    toGround();
    ground(byte);
  } else if (byte >= 0x80) {
    toGround();
    ground(byte);
    utf8Discard_ = true;  // Alt with a character the PC has no Alt code for
  } else {
    if (auto code = altKey(byte)) extended(*code);
    toGround();
  }
}

void KeyDecoder::inSequence(uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) {
    // No terminal puts this inside a key sequence: the sequence was cut off.
    toGround();
    ground(byte);
    return;
  }
  if (state_ == State::LinuxFunction) {
    if (byte >= 'A' && byte <= 'E') extended(static_cast<uint8_t>(0x3B + byte - 'A'));
    toGround();
    return;
  }
  if (state_ == State::Csi && params_.empty() && byte == '[') {
    state_ = State::LinuxFunction;
    return;
  }
  // rxvt ends a Shift-modified numbered key with '$', elsewhere an
  // intermediate byte; on input it is always the end.
  bool isFinal = (byte >= 0x40 && byte <= 0x7E) || (byte == '$' && state_ == State::Csi);
  if (!isFinal) {
    if (params_.size() < kMaxParams) {
      params_ += static_cast<char>(byte);
    } else {
      params_ = std::string(kMaxParams + 1, '?');  // too long: swallowed at its end
    }
    return;
  }
  if (state_ == State::Csi) {
    finishCsi(byte);
  } else {
    finishSs3(byte);
  }
  toGround();
}

void KeyDecoder::finishCsi(uint8_t final) {
  auto params = parseParams(params_);
  if (!params) return;
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@': {
      auto key = tildeKey(params->first);
      if (!key || params->count > 2) return;
      int modifier = params->second;
      if (modifier < 1 || modifier > kMaxModifier) return;
      if (final == '$') modifier = 2;  // rxvt Shift
      if (final == '^') modifier = 5;  // rxvt Ctrl
      if (final == '@') modifier = 6;  // rxvt Ctrl+Shift
      extended(applyModifiers(*key, modifier));
      return;
    }
    case 'Z':
      if (params->count == 0) extended(0x0F);  // Shift+Tab
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift+arrows
      if (params->count == 0) extended(*letterKey(static_cast<uint8_t>(final - 'a' + 'A')));
      return;
    default: {
      auto key = letterKey(final);
      if (!key || params->count > 2) return;
      // "1;5D" or, from some terminals, the modifier alone: "5D".
      int modifier = params->count == 2 ? params->second : params->first;
      if (modifier < 1 || modifier > kMaxModifier) return;
      extended(applyModifiers(*key, modifier));
      return;
    }
  }
}

void KeyDecoder::finishSs3(uint8_t final) {
  auto params = parseParams(params_);
  if (!params || params->count > 2) return;
  int modifier = params->count == 2 ? params->second : params->first;
  if (modifier < 1 || modifier > kMaxModifier) return;
  if (auto key = letterKey(final)) {
    extended(applyModifiers(*key, modifier));
    return;
  }
  if (params->count != 0) return;
  if (final >= 'a' && final <= 'd') {  // rxvt Ctrl+arrows
    extended(applyModifiers(*letterKey(static_cast<uint8_t>(final - 'a' + 'A')), 5));
  } else if (final == 'M') {
    plain(0x0D);  // keypad Enter in application mode
  } else if (final >= 'j' && final <= 'y') {
    // The keypad's characters in application mode: * + , - . / 0 ... 9.
    static constexpr std::string_view kKeypad = "*+,-./0123456789";
    plain(static_cast<uint8_t>(kKeypad[final - 'j']));
  } else if (final == 'X') {
    plain('=');
  }
}

void KeyDecoder::inUtf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // The character broke off; the new byte starts afresh.
    toGround();
    ground(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--utf8Missing_ > 0) return;
  toGround();
  bool valid = codePoint_ >= utf8Minimum_ && codePoint_ <= 0x10FFFF &&
               !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
  if (!valid || utf8Discard_) return;
  if (auto byteInCp437 = unicodeToCp437(codePoint_)) plain(*byteInCp437);
}

}  // namespace tonarc
