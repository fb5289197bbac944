// What a name can hold reaches the terminal only as text it cannot act on.

#include "cli/session.h"

#include <gtest/gtest.h>

#include <string>

namespace tonarc::cli {
namespace {

TEST(Printable, ControlBytesAndBytesThatAreNoUtf8AreShownAsHex) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain name.img", "plain name.img"},
      {"back\\slash", "back\\slash"},
      {"\x1b]0;owned\x07.img", "\\x1b]0;owned\\x07.img"},
      {"tab\there\nnew line\r", "tab\\x09here\\x0anew line\\x0d"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb9"},
      {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},           // U+009B, the CSI of 8-bit terminals
      {"lone \x9b" "2J", "lone \\x9b2J"},                 // the same byte on its own
      {"cut \xc3", "cut \\xc3"},                          // a sequence that ends too soon
      {"\xc2" "A", "\\xc2A"},                             // a lead byte without its follower
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},       // "/" in two bytes
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tonarc::cli
