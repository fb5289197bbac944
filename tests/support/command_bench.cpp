#include "support/command_bench.h"

#include <gtest/gtest.h>

#include "terminal/cp437.h"
#include "support/memory_blocks.h"
#include "ui/file_chooser.h"

namespace tonarc::testing {

CommandBench::CommandBench() {
  ui.video.initVideo();
  screen.drawMainScreen();
  EXPECT_EQ(setUpWorkingDirectories(home.path(), floppy), "");
  screen.markDrive1Active();
}

std::shared_ptr<std::vector<uint8_t>> CommandBench::load(Panel& drive, std::vector<uint8_t> image) {
  auto disk = std::make_shared<std::vector<uint8_t>>(std::move(image));
  drive.volume = std::make_unique<Volume>(std::make_unique<MemoryBlocks>(disk), prompts);
  drive.imageName = drives.isDrive2(drive) ? "DRIVE2.SDK" : "DRIVE1.SDK";
  Panel& active = drives.active();
  drives.setActive(drive);
  screen.readSourceAgain();
  screen.refreshToneLists();
  screen.drawSelectionNumber();
  screen.drawMemoBoxes();
  drives.setActive(active);
  screen.markSelection(Colour::Selection);
  return disk;
}

void CommandBench::type(std::string_view keys) {
  for (char k : keys) {
    switch (k) {
      case '^':
        console.extended(scan::kUp);
        break;
      case 'v':
        console.extended(scan::kDown);
        break;
      case '<':
        console.extended(scan::kLeft);
        break;
      case '>':
        console.extended(scan::kRight);
        break;
      default:
        console.key(static_cast<uint8_t>(k));
    }
  }
}

Reactions CommandBench::run(Command command, std::string_view keys) {
  type(keys);
  Reactions reactions = command(context);
  EXPECT_EQ(console.pendingKeys(), 0u) << "the command left keys unread";
  return reactions;
}

std::string CommandBench::statusOf(const StatusLine& status) {
  status.show(ui, prompts);
  return row(23);
}

std::string CommandBench::text(int r, int col, int width) const {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(console.screen().at(r, c).ch);
  return utf8FromCp437(bytes);
}

}  // namespace tonarc::testing
