#pragma once
// The real binary run as a child: stdin from a file, stdout and stderr to
// files, read back once it ends.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.h"

namespace tonarc::testing {

struct Ran {
  int status = -1;  // the exit status; -1 for a signal
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

struct BinaryRun {
  bool inDir = false;                  // run in the scratch folder
  const char* stdoutTo = nullptr;      // else a file in the scratch folder
  const char* stdinFrom = "/dev/null";
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
};

inline Ran runBinary(const ScratchDir& dir, const std::vector<std::string>& args,
                     const BinaryRun& how = {}) {
  namespace fs = std::filesystem;
  const fs::path out = how.stdoutTo != nullptr ? fs::path(how.stdoutTo) : dir / ".out";
  const fs::path err = dir / ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open(how.stdinFrom, O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    if (how.inDir && ::chdir(dir.path().c_str()) != 0) _exit(126);
    for (const auto& [name, value] : how.env) ::setenv(name.c_str(), value.c_str(), 1);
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
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  auto text = [](const fs::path& p) {
    auto bytes = ScratchDir::read(p);
    return std::string(bytes.begin(), bytes.end());
  };
  r.out = text(out);
  r.err = text(err);
  return r;
}

}  // namespace tonarc::testing
