// The C and Del commands in the real binary: tmux runs tonarc on two disk
// images, send-keys types, capture-pane reads the screen, and the image
// files are checked afterwards.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "wave/tone_block.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs a program without a shell, so no argument needs quoting.
Outcome run(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    unsetenv("TMUX");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  Outcome result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A private tmux server with one 80 x 25 pane running tonarc in a fresh
// start directory; the pane's shell records the exit code, then stays.
class Pane {
 public:
  Pane() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("tonarc-tones-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    socket_ = (dir_ / "tmux.sock").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "start");
    std::string d = quoted(dir_.string());
    std::string command = "cd " + quoted(startDir().string()) +
                          " && env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                          quoted(TONARC_BINARY) + " --floppy " + quoted((dir_ / "nofloppy").string()) +
                          " 2> " + d + "/err; echo $? > " + d + "/exit.tmp; mv " + d + "/exit.tmp " +
                          d + "/exit; exec sleep 600";
    started_ = tmux({"new-session", "-d", "-x", "80", "-y", "25", command}).status == 0;
  }
  ~Pane() {
    tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool started() const { return started_; }
  fs::path startDir() const { return dir_ / "start"; }

  Outcome tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", "/dev/null"});
    return run(args);
  }

  // Columns [col, col + width) of a row, as UTF-8.
  std::string text(int row, int col, int width) {
    std::stringstream lines(tmux({"capture-pane", "-p"}).out);
    std::string line;
    for (int r = 0; r <= row && std::getline(lines, line); ++r) {
    }
    std::string cells = cp437FromUtf8(line);
    cells.resize(std::max<size_t>(cells.size(), 80), ' ');
    return utf8FromCp437(cells.substr(col, width));
  }

  bool waitForText(int row, int col, const std::string& want) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (text(row, col, static_cast<int>(cp437FromUtf8(want).size())) == want) return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }

  // One key at a time, with a pause longer than the Esc timeout.
  void press(const std::string& key) {
    tmux({"send-keys", key});
    std::this_thread::sleep_for(80ms);
  }

  std::optional<int> waitForExit() {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(dir_ / "exit");
      int code;
      if (in >> code) return code;
      std::this_thread::sleep_for(30ms);
    }
    return std::nullopt;
  }

  std::string errors() {
    std::ifstream in(dir_ / "err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string socket_;
  fs::path dir_;
  bool started_ = false;
};

bool tmuxAvailable() { return run({"tmux", "-V"}).status == 0; }

std::string message(const std::string& text) {
  std::string row = " " + text;
  row.resize(79, ' ');
  return row;
}

// D, FILE, and the image `down` places down the chooser's list.
void openImage(Pane& pane, int down) {
  pane.press("d");
  pane.press("Right");
  pane.press("Enter");
  for (int i = 0; i < down; ++i) pane.press("Down");
  pane.press("Enter");
}

void quit(Pane& pane) {
  pane.press("Escape");
  pane.press("Right");
  pane.press("Enter");
  auto code = pane.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(pane.errors(), "");
}

TEST(TmuxToneLibrary, CopyAToneWithItsSubtoneToTheOtherImage) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path images = pane.startDir() / "D_IMAGES";
  DiskBuilder source;
  source.tone(0, "TMUXMAIN", 0, 3, 2).tone(1, "TMUXSUB", 0, 3, 2, 0).fillSamples(0, 0, 18, 11);
  source.writeTo(images / "A.SDK");
  DiskBuilder().writeTo(images / "B.SDK");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "TMUXMAIN"));
  pane.press("Tab");
  openImage(pane, 1);
  ASSERT_TRUE(pane.waitForText(10, 24, "B.SDK"));
  pane.press("Tab");

  pane.press("c");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Want you copy all tone with subtones or only this part of tone?")));
  ASSERT_TRUE(pane.waitForText(10, 32, "║ All  Tone ║")) << pane.text(10, 0, 80);
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Select W30 memory bank.")));
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Copying tone!!!")));
  EXPECT_TRUE(pane.waitForText(2, 61, "TMUXMAIN"));
  EXPECT_TRUE(pane.waitForText(3, 61, "TMUXSUB "));
  EXPECT_TRUE(pane.waitForText(11, 24, "393216 b / 6.4s"));
  // Drive 1, the source, is still the one the keys work on.
  pane.press("Down");
  EXPECT_TRUE(pane.waitForText(0, 49, " 2"));
  EXPECT_TRUE(pane.waitForText(0, 69, " 1"));
  quit(pane);

  auto out = ScratchDir::read(images / "B.SDK");
  ASSERT_EQ(out.size(), kDiskBytes);
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 0, k), samplePattern(11, 3 * 12288 + k)) << "sample " << k;
  }
  const uint8_t* area = out.data() + sectors::kToneParameterArea * 512;
  EXPECT_EQ(area[tone::kFirstUnit], 0);
  EXPECT_EQ(area[tone::kUnitCount], 2);
  EXPECT_EQ(area[128 + tone::kSubtone], 1);
  EXPECT_EQ(area[128 + tone::kMainTone], 0);
  EXPECT_EQ(ScratchDir::read(images / "A.SDK"), source.bytes());
}

TEST(TmuxToneLibrary, DeleteAToneAndTheNextMovesDown) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path images = pane.startDir() / "D_IMAGES";
  DiskBuilder disk;
  disk.tone(0, "FIRST", 1, 0, 2).tone(1, "SECOND", 1, 2, 2).tone(2, "SUB", 1, 2, 2, 1)
      .fillSamples(1, 0, 18, 12);
  disk.writeTo(images / "A.SDK");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "FIRST   "));
  pane.press("DC");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Are you sure to delete tone?")));
  pane.press("Right");
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(5, 24, "393216 b / 6.4s")) << pane.text(5, 0, 80);
  EXPECT_TRUE(pane.waitForText(2, 41, "        "));
  EXPECT_TRUE(pane.waitForText(3, 41, "SECOND  "));
  quit(pane);

  auto out = ScratchDir::read(images / "A.SDK");
  ASSERT_EQ(out.size(), kDiskBytes);
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 1, k), samplePattern(12, 2 * 12288 + k)) << "sample " << k;
  }
  const uint8_t* area = out.data() + sectors::kToneParameterArea * 512;
  EXPECT_EQ(area[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(area[128 + tone::kFirstUnit], 0);
  EXPECT_EQ(area[256 + tone::kFirstUnit], 0);
}

}  // namespace
}  // namespace tonarc::testing
