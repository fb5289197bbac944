// Esc: "Continue|Quit!", and the program ends on Quit!.

#include "shell/commands.h"
#include "ui/dialogs.h"

namespace tonarc {

Reactions quitDialog(CommandContext& context) {
  if (ask(context.ui, Choice::ContinueOrQuit) == Answer::Right) return Reaction::Quit;
  return {};
}

}  // namespace tonarc
