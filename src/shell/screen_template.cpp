#include "shell/screen_template.h"

#include <array>
#include <string_view>

#include "terminal/cp437.h"

namespace tonarc {

namespace {

constexpr std::array<std::string_view, kTemplateRows> kRowsUtf8 = {
    "─────────┬ DRIVE 1 Information ────────┬─╢ Tone     ╟──────┬─╢ Tone     ╟──────┐",
    "┌─┐      │ Disk       :                │                   │                   │",
    "│ │ Tone │ Type       :                │                   │                   │",
    "└─┘      │ Source     :                │                   │                   │",
    "┌─┐      │ Free RAM A :        b /  . s│                   │                   │",
    "│ │ Sound│ Free RAM B :        b /  . s│                   │                   │",
    "└─┘      │ Status     :                │                   │                   │",
    "┌─┐      ├ DRIVE 2 Information ────────┤                   │                   │",
    "│ │ Memo │ Disk       :                │                   │                   │",
    "└─┘      │ Type       :                │                   │                   │",
    "┌─┐ Disk │ Source     :                │                   │                   │",
    "│ │ Image│ Free RAM A :        b /  . s│                   │                   │",
    "└─┘      │ Free RAM B :        b /  . s│                   │                   │",
    "┌─┐      │ Status     :                │                   │                   │",
    "│ │ Tempo├─────────────────────────────┤                   │                   │",
    "└─┘      ╞══════════ M E M O ══════════╡                   │                   │",
    "         ├───── 1 ──────┬────── 2 ─────┤                   │                   │",
    "         │              │              │                   │                   │",
    "         │              │              │                   │                   │",
    "         │              │              │SubTone Number =   │SubTone Number =   │",
    "         │              │              │Rate=      Size=   │Rate=      Size=   │",
    "         │              │              │RAM =  Position=   │RAM =  Position=   │",
    "─────────┴──────────────┴──────────────┴───────────────────┴───────────────────┘",
    "└─┘      │ Patch Size =       b /  . s │                   │                   │",
    "┌─────┬──┴─────────────────────────────┤                   │                   │",
    "│|||||│ Roland W30                     └───────────────────┴───────────────────┤",
    "│_____│ music workstation              T1:                 T2:                 │",
    "│ ═══ ├─▄─▄─┬─▄─▄─▄─┬─▄─▄─┬─▄─▄─▄─┬─▄─▄─┬─▄─▄─▄─┬─▄─▄─┬─▄─▄─▄─┬─▄─▄─┬─▄─▄─▄─┬─┐│",
    "│     │ █ █ │ █ █ █ │ █ █ │ █ █ █ │ █ █ │ █ █ █ │ █ █ │ █ █ █ │ █ █ │ █ █ █ │ ││",
    "│ -o- │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ │ ││",
    "└─────┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴┘",
};

std::array<std::string, kTemplateRows> convertRows() {
  std::array<std::string, kTemplateRows> rows;
  for (int k = 0; k < kTemplateRows; ++k) rows[k] = cp437FromUtf8(kRowsUtf8[k]);
  return rows;
}

}  // namespace

const std::string& screenTemplateRow(int k) {
  static const std::array<std::string, kTemplateRows> rows = convertRows();
  return rows[k];
}

}  // namespace tonarc
