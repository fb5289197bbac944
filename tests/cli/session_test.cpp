// What a name can hold reaches the terminal only as text it cannot act on.

#include "cli/session.h"

#include <gtest/gtest.h>

#include <string>

namespace tonarc::cli {
namespace {

TEST(Printable, ControlBytesAndBytesThatAreNoUtf8AreShownAsHex) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"a plain name", "plain name.img", "plain name.img"},
      {"a backslash", "back\\slash", "back\\slash"},
      {"a title sequence", "\x1b]0;owned\x07.img", "\\x1b]0;owned\\x07.img"},
      {"white space", "tab\there\nnew line\r", "tab\\x09here\\x0anew line\\x0d"},
      {"a NUL", std::string("nul\0byte", 8), "nul\\x00byte"},
      {"DEL", "del\x7f", "del\\x7f"},
      {"letters and symbols", "caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb9",
       "caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb9"},
      {"U+009B, the CSI of 8-bit terminals", "c1 \xc2\x9b[2J", "c1 \\xc2\\x9b[2J"},
      {"the same byte on its own", "lone \x9b[2J", "lone \\x9b[2J"},
      {"a sequence that ends too soon", "cut \xc3", "cut \\xc3"},
      {"a lead byte without its follower", "\xc2z", "\\xc2z"},
      {"an overlong slash", "overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"a surrogate", "surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF", "beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace tonarc::cli
