#pragma once
// The fixed rows of the main screen: 0-22 the tone view, 23-30 the lower part
// of the patch view, which replaces rows 15-22 on screen.

#include <string>

namespace tonarc {

constexpr int kTemplateRows = 31;
// Row k of the template as 80 code page 437 bytes.
const std::string& screenTemplateRow(int k);

}  // namespace tonarc
