// A: the keys of the main screen in a window, until any key.

#include "terminal/cp437.h"
#include "shell/commands.h"

namespace tonarc {

Reactions showAboutPage(CommandContext& context) {
  Video& video = context.ui.video;
  video.openWindow(at(2, 4), 69, 19, Colour::Window);
  video.print(at(3, 20), cp437FromUtf8("░▒▓ Tonarchivator for Roland W30 ▓▒░"), Colour::Window);
  static constexpr std::string_view kHelp[] = {
      "Global Options: [T] - Tone Editor                [S] - Sound Editor",
      "                [D] - choose source              [F] - format W30",
      "              [TAB] - switch between drives      [A] - This page",
      "                [I] - Read or write diskimage    [M] - edit memo",
      "              [Ins] - Insert waves to Roland   [Del] - delete tone",
  };
  for (int k = 0; k < 5; ++k) video.print(at(5 + k, 6), kHelp[k], Colour::Window);
  // The keys the lines above leave out, and the version, which a terminal
  // of 24 rows shows nowhere else.
  static constexpr std::string_view kMore[] = {
      "                [G] - MIDI songs to and from W30 [P] - tone to PC",
      "                [C] - copy tone to other drive   [Z] - dump RAM",
      "            [Enter] - edit tone              [Space] - play tone",
      "              [Esc] - quit",
  };
  for (int k = 0; k < 4; ++k) video.print(at(10 + k, 6), kMore[k], Colour::Window);
  const std::string_view title = messageText(Message::Title);
  video.print(at(20, 5 + static_cast<int>(69 - title.size()) / 2), title, Colour::Window);
  context.ui.readKey();
  video.closeWindow();
  return {};
}

}  // namespace tonarc
