// The real binary: the subcommands start without a terminal, print and exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tonarc with these arguments, stdin from /dev/null, both streams to files.
Ran tonarc(const ScratchDir& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / ".out";
  const fs::path err = dir / ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(TONARC_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TONARC_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto text = [](const fs::path& p) {
    auto bytes = ScratchDir::read(p);
    return std::string(bytes.begin(), bytes.end());
  };
  r.out = text(out);
  r.err = text(err);
  return r;
}

TEST(CliBinary, VersionAndHelp) {
  ScratchDir dir;
  for (const char* flag : {"--version", "-V"}) {
    Ran r = tonarc(dir, {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("tonarc ") + TONARC_VERSION + "\n");
  }
  Ran help = tonarc(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"list", "patches", "memo", "songs", "song-out", "song-in", "new", "format", "read",
                           "write", "catalogue", "--floppy PATH", "[file]"}) {
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(tonarc(dir, {"-h"}).out, help.out);
  Ran list = tonarc(dir, {"list", "-h"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("tonarc list IMAGE... [--json]"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("--ignore-bad-sectors"), std::string::npos);
  Ran bad = tonarc(dir, {"list"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "tonarc: IMAGE is required (try 'tonarc list --help')\n");
}

TEST(CliBinary, NewThenListAsJsonWithoutATerminal) {
  ScratchDir dir;
  const std::string image = (dir / "new.sdk").string();
  Ran made = tonarc(dir, {"new", image});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out + made.err, "");
  Ran listed = tonarc(dir, {"list", image, "--json"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  auto j = nlohmann::json::parse(listed.out);
  EXPECT_EQ(j[0]["model"], "W-30");
  EXPECT_EQ(j[0]["memo"][2], "TONARC  V3.5");
  Ran people = tonarc(dir, {"list", image});
  EXPECT_EQ(people.out.find('\x1b'), std::string::npos) << "no emphasis into a file";
  EXPECT_EQ(people.out.substr(0, image.size()), image);
}

TEST(CliBinary, AnImageLockedByAnotherProgramIsBusy) {
  ScratchDir dir;
  const fs::path image = DiskBuilder().writeTo(dir / "held.sdk");
  int fd = ::open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Ran r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image.string() + ": image is busy: another program has it open\n");
  ::close(fd);
  EXPECT_EQ(ScratchDir::read(image), DiskBuilder().bytes());
  r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tonarc(dir, {"memo", image.string()}).out,
            "A           \nB           \nC           \nD           \nE           \n");
}

}  // namespace
}  // namespace tonarc::testing
