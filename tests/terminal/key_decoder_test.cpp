#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonarc {
namespace {

using std::chrono::milliseconds;

std::string ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

std::string drain(KeyDecoder& decoder) {
  std::string out;
  while (decoder.hasKeyBytes()) out += static_cast<char>(decoder.takeKeyByte());
  return out;
}

// Feeds the bytes in one burst, as one read from the terminal delivers them,
// then lets the escape timeout run out.
std::string decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  decoder.elapse(KeyDecoder::kDefaultEscapeTimeout);
  return drain(decoder);
}

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

struct Case {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(KeyDecoder, TranslatesTerminalInputToDosKeys) {
  const std::vector<Case> cases = {
      // Plain keys.
      {"letters and digits", "aZ3", "aZ3"},
      {"Enter as CR", "\r", "\r"},
      {"Enter as LF", "\n", "\r"},
      {"Backspace as DEL", "\x7f", "\b"},
      {"Backspace as BS", "\b", "\b"},
      {"Tab", "\t", "\t"},
      {"Ctrl+C is an ordinary key", "\x03", "\x03"},
      {"Ctrl+@ is extended, never a lone 0", std::string(1, '\0') + "x", ext(0x03) + "x"},
      {"lone Esc after the timeout", "\033", "\033"},
      {"Esc Esc is two Esc keys", "\033\033", "\033\033"},
      {"Esc then Enter in one burst", "\033\r", "\033\r"},
      {"Esc then Tab in one burst", "\033\t", "\033\t"},
      // Cursor keys, normal and application mode, VT220 and rxvt forms.
      {"Up", "\033[A", ext(0x48)},
      {"Down", "\033[B", ext(0x50)},
      {"Right", "\033[C", ext(0x4D)},
      {"Left", "\033[D", ext(0x4B)},
      {"application Up", "\033OA", ext(0x48)},
      {"application Left", "\033OD", ext(0x4B)},
      {"Home xterm", "\033[H", ext(0x47)},
      {"End xterm", "\033[F", ext(0x4F)},
      {"Home application", "\033OH", ext(0x47)},
      {"End application", "\033OF", ext(0x4F)},
      {"Home VT220", "\033[1~", ext(0x47)},
      {"End VT220", "\033[4~", ext(0x4F)},
      {"Home rxvt", "\033[7~", ext(0x47)},
      {"End rxvt", "\033[8~", ext(0x4F)},
      {"Ins", "\033[2~", ext(0x52)},
      {"Del", "\033[3~", ext(0x53)},
      {"PgUp", "\033[5~", ext(0x49)},
      {"PgDn", "\033[6~", ext(0x51)},
      // Function keys.
      {"F1 SS3", "\033OP", ext(0x3B)},
      {"F4 SS3", "\033OS", ext(0x3E)},
      {"F1 VT220", "\033[11~", ext(0x3B)},
      {"F5", "\033[15~", ext(0x3F)},
      {"F6", "\033[17~", ext(0x40)},
      {"F10", "\033[21~", ext(0x44)},
      {"F11", "\033[23~", ext(0x85)},
      {"F12", "\033[24~", ext(0x86)},
      {"F1 Linux console", "\033[[A", ext(0x3B)},
      {"F5 Linux console", "\033[[E", ext(0x3F)},
      // Modified keys: the PC's own code where it has one, else the plain key.
      {"Ctrl+Left xterm", "\033[1;5D", ext(0x73)},
      {"Ctrl+Right xterm", "\033[1;5C", ext(0x74)},
      {"Ctrl+Left rxvt", "\033Od", ext(0x73)},
      {"Ctrl+Right rxvt", "\033Oc", ext(0x74)},
      {"Ctrl+Left modifier alone", "\033[5D", ext(0x73)},
      {"Shift+Up is Up", "\033[1;2A", ext(0x48)},
      {"Shift+Left rxvt is Left", "\033[d", ext(0x4B)},
      {"Ctrl+Shift+Left is Ctrl+Left", "\033[1;6D", ext(0x73)},
      {"Alt+Left", "\033[1;3D", ext(0x9B)},
      {"Ctrl+Up", "\033[1;5A", ext(0x8D)},
      {"Ctrl+Del", "\033[3;5~", ext(0x93)},
      {"Ctrl+Del rxvt", "\033[3^", ext(0x93)},
      {"Shift+Del rxvt is Del", "\033[3$", ext(0x53)},
      {"Shift+Ins is Ins", "\033[2;2~", ext(0x52)},
      {"Ctrl+PgUp", "\033[5;5~", ext(0x84)},
      {"Ctrl+Home", "\033[1;5H", ext(0x77)},
      {"Shift+F1", "\033[1;2P", ext(0x54)},
      {"Ctrl+F4", "\033[1;5S", ext(0x61)},
      {"Ctrl+F4 old xterm", "\033O5S", ext(0x61)},
      {"Alt+F10", "\033[21;3~", ext(0x71)},
      {"Shift+F12", "\033[24;2~", ext(0x88)},
      {"Shift+Tab", "\033[Z", ext(0x0F)},
      {"keypad Enter in application mode", "\033OM", "\r"},
      {"keypad 7 in application mode", "\033Ow", "7"},
      // Alt as an Esc prefix.
      {"Alt+Q", "\033q", ext(0x10)},
      {"Alt+M", "\033m", ext(0x32)},
      {"Alt+Shift+A is Alt+A", "\033A", ext(0x1E)},
      {"Alt+Z", "\033z", ext(0x2C)},
      {"Alt+1", "\0331", ext(0x78)},
      {"Alt+3", "\0333", ext(0x7A)},
      {"Alt+0", "\0330", ext(0x81)},
      {"Alt+O after the timeout", "\033O", ext(0x18)},
      {"Alt with no PC code is dropped", "\033!x", "x"},
      {"Alt with a UTF-8 character is dropped", "\033\xc3\xa4x", "x"},
      // Unknown and broken sequences are swallowed whole.
      {"unknown tilde key", "\033[99~x", "x"},
      {"unknown final", "\033[1;5Yx", "x"},
      {"private parameters", "\033[?1;2cx", "x"},
      {"unknown SS3", "\033O1;2Zx", "x"},
      {"overlong parameters", "\033[1;2;3;4;5;6;7;8;9;10;11;12~x", "x"},
      {"modifier out of range", "\033[12;40Rx", "x"},
      {"sequence cut by Enter", "\033[1;\r", "\r"},
      {"sequence cut by Esc", "\033[1\033[B", ext(0x50)},
      {"Linux console unknown", "\033[[Zx", "x"},
      {"CSI alone after the timeout", "\033[", ""},
      // UTF-8 input.
      {"a umlaut", "\xc3\xa4", "\x84"},
      {"sharp s", "\xc3\x9f", "\xe1"},
      {"box drawing", "\xe2\x95\x90", "\xcd"},
      {"smiley is code 1", "\xe2\x98\xba", "\x01"},
      {"euro sign has no glyph",
       "\xe2\x82\xac"
       "x",
       "x"},
      {"emoji has no glyph",
       "\xf0\x9f\x98\x80"
       "x",
       "x"},
      {"stray continuation byte", "\xa4x", "x"},
      {"invalid lead byte", "\xff\xc0\xc1x", "x"},
      {"overlong encoding", "\xe0\x80\xa4x", "x"},
      {"surrogate", "\xed\xa0\x80x", "x"},
      {"character cut by a plain byte", "\xc3x", "x"},
      {"character cut by Esc", "\xe2\x95\033[A", ext(0x48)},
      // Several keys in one burst.
      {"Esc Right Enter", "\033\033[C\r", "\033" + ext(0x4D) + "\r"},
      {"Up Up Down", "\033[A\033[A\033[B", ext(0x48) + ext(0x48) + ext(0x50)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(decode(c.input)), hex(c.expected)) << c.what;
  }
}

TEST(KeyDecoder, EscAnswersOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  EXPECT_FALSE(decoder.hasKeyBytes());
  EXPECT_TRUE(decoder.waitingForTime());
  EXPECT_EQ(decoder.timeLeft(), milliseconds{25});
  decoder.elapse(milliseconds{10});
  EXPECT_FALSE(decoder.hasKeyBytes());
  EXPECT_EQ(decoder.timeLeft(), milliseconds{15});
  decoder.elapse(milliseconds{15});
  EXPECT_EQ(drain(decoder), "\033");
  EXPECT_FALSE(decoder.waitingForTime());
}

TEST(KeyDecoder, EachByteRestartsTheTimeout) {
  // A sequence that trickles in, each byte within the timeout, is one key.
  KeyDecoder decoder;
  for (char c : std::string("\033[1;5D")) {
    decoder.feed(static_cast<uint8_t>(c));
    decoder.elapse(milliseconds{20});
  }
  EXPECT_EQ(hex(drain(decoder)), hex(ext(0x73)));
}

TEST(KeyDecoder, EscTimedOutThenLetterIsTwoKeys) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  decoder.elapse(milliseconds{30});
  decoder.feed('q');
  EXPECT_EQ(drain(decoder), "\033q");
}

TEST(KeyDecoder, PlainInputNeedsNoTime) {
  KeyDecoder decoder;
  decoder.feed("x\r");
  EXPECT_FALSE(decoder.waitingForTime());
  EXPECT_EQ(drain(decoder), "x\r");
  // A partial UTF-8 character waits for its bytes, not for the clock.
  decoder.feed(0xC3);
  EXPECT_FALSE(decoder.waitingForTime());
  decoder.elapse(milliseconds{1000});
  decoder.feed(0xA4);
  EXPECT_EQ(drain(decoder), "\x84");
}

TEST(KeyDecoder, DroppingKeysKeepsTheSequenceInProgress) {
  KeyDecoder decoder;
  decoder.feed("ab\033[1;");
  decoder.dropKeyBytes();
  EXPECT_FALSE(decoder.hasKeyBytes());
  decoder.feed("5D");
  EXPECT_EQ(hex(drain(decoder)), hex(ext(0x73)));
}

TEST(KeyDecoder, HonoursItsOwnTimeout) {
  KeyDecoder decoder(milliseconds{100});
  decoder.feed(0x1B);
  decoder.elapse(milliseconds{50});
  EXPECT_FALSE(decoder.hasKeyBytes());
  decoder.elapse(milliseconds{50});
  EXPECT_EQ(drain(decoder), "\033");
}

}  // namespace
}  // namespace tonarc
