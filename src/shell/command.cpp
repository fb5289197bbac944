#include "shell/command.h"

#include "terminal/cp437.h"
#include "media/diskette_blocks.h"
#include "ui/dialogs.h"

namespace tonarc {

void audition(CommandContext& context, std::unique_ptr<SoundStream> stream) {
  if (!stream) return;
  if (std::optional<std::string> why = context.audition.play(std::move(stream))) {
    context.ui.showStatus(cp437FromUtf8(*why), Colour::Error);
  }
}

void StatusLine::show(Ui& ui, ScreenPrompts& prompts) const {
  if (const auto* said = std::get_if<Said>(&what_)) {
    ui.say(said->message, said->colour);
  } else if (const auto* text = std::get_if<Text>(&what_)) {
    if (text->fit) {
      ui.showStatus(text->cp437, text->colour);
    } else {
      ui.say(text->cp437, text->colour);
    }
  } else if (const auto* outcome = std::get_if<SectorOutcome>(&what_)) {
    prompts.showWriteFailure(*outcome);
  }
}

std::unique_ptr<Volume> CommandContext::openFloppy() const {
  return std::make_unique<Volume>(makeDisketteBlocks(diskette, floppyName), prompts);
}

std::string CommandContext::shownPath(const std::filesystem::path& file) const {
  std::filesystem::path relative = file.lexically_relative(home);
  const bool below = !relative.empty() && *relative.begin() != "..";
  return cp437FromUtf8((below ? relative : file).string());
}

OverwriteChoice CommandContext::askOverwrite(const std::filesystem::path& file) const {
  constexpr std::string_view kAsk = " exists: Replace, New name or Cancel?";
  std::string question =
      fitToCells(shownPath(file), static_cast<size_t>(ui.statusCells()) - kAsk.size());
  question += kAsk;
  switch (runChoiceDialog(ui, Choice::ReplaceNewNameOrCancel, question)) {
    case 1:
      return OverwriteChoice::Replace;
    case 2:
      return OverwriteChoice::NewName;
    default:
      return OverwriteChoice::Keep;
  }
}

}  // namespace tonarc
