#pragma once
// The batch commands run in-process: arguments in, exit status and both
// streams out, with fake floppy drives and failing sources put behind
// chosen paths.

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "media/diskette_blocks.h"
#include "support/fake_diskette.h"
#include "support/memory_blocks.h"

namespace tonarc::testing {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(out); }
};

// A source that notes every read made through it.
class LoggedReads final : public BlockSource {
 public:
  template <typename Log>
  LoggedReads(std::unique_ptr<BlockSource> inner, std::string path, Log& log)
      : inner_(std::move(inner)), path_(std::move(path)), note_([&log](const std::string& p, int f, int c) {
          log.push_back({p, f, c});
        }) {}
  Medium medium() const override { return inner_->medium(); }
  std::string name() const override { return inner_->name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    note_(path_, first, count);
    return inner_->read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return inner_->write(first, count, in);
  }
  BlockStatus flush() override { return inner_->flush(); }
  void discard() override { inner_->discard(); }
  void reset() override { inner_->reset(); }
  bool isFile(const std::filesystem::path& path) const override { return inner_->isFile(path); }
  bool recordsSectorDefects() const override { return inner_->recordsSectorDefects(); }

 private:
  std::unique_ptr<BlockSource> inner_;
  std::string path_;
  std::function<void(const std::string&, int, int)> note_;
};

// The test's MemoryBlocks behind a source a volume may own, so that the
// test can count its transfers once the command is done.
class Borrowed final : public BlockSource {
 public:
  explicit Borrowed(MemoryBlocks& blocks) : blocks_(blocks) {}
  Medium medium() const override { return blocks_.medium(); }
  std::string name() const override { return blocks_.name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return blocks_.read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return blocks_.write(first, count, in);
  }
  BlockStatus flush() override { return blocks_.flush(); }
  void discard() override { blocks_.discard(); }

 private:
  MemoryBlocks& blocks_;
};

class Cli {
 public:
  // A floppy drive reached as `device`.
  FakeDiskette& floppy(const std::string& device = "/dev/fd0") { return floppies_[device]; }
  // An image in memory reached as `path`: a test can fail its k-th read or
  // write through the returned source, count them when the command is done,
  // and read its bytes afterwards.
  MemoryBlocks& memoryImage(const std::string& path, std::vector<uint8_t> bytes) {
    auto disk = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    auto blocks = std::make_unique<MemoryBlocks>(disk);
    MemoryBlocks& kept = *blocks;
    memory_[path] = {disk, std::move(blocks)};
    return kept;
  }
  std::vector<uint8_t>& memoryBytes(const std::string& path) { return *memory_.at(path).disk; }
  // Sources opened so far, by path.
  std::vector<std::string> opened;
  // Every read of a file opened from the file system: path, first sector, count.
  struct Read {
    std::string path;
    int first;
    int count;
  };
  std::vector<Read> reads;
  bool errIsTerminal = false;
  // The calls that give made files their names: the real ones unless set.
  FileOps* fileOps = nullptr;
  // Standard input's bytes; unset, it is a terminal. Counted as it is read.
  std::optional<std::vector<uint8_t>> input;
  int inputReads = 0;

  CliResult run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    cli::Environment env;
    env.out = &out;
    env.err = &err;
    env.errIsTerminal = errIsTerminal;
    if (fileOps != nullptr) env.fileOps = fileOps;
    env.readInput = [this](size_t limit) {
      ++inputReads;
      StreamBytes got;
      if (!input) {
        got.error = ENOTTY;
      } else if (input->size() > limit) {
        got.tooLong = true;
      } else {
        got.bytes = *input;
      }
      return got;
    };
    env.openSource = [this](const std::filesystem::path& path, Access access, LockWait wait)
        -> std::variant<std::unique_ptr<BlockSource>, OpenError> {
      opened.push_back(path.string());
      if (auto f = floppies_.find(path.string()); f != floppies_.end()) {
        return makeDisketteBlocks(f->second, path.string());
      }
      if (auto m = memory_.find(path.string()); m != memory_.end()) {
        // The test's source the first time; the test keeps the bytes.
        if (!m->second.handed) {
          m->second.handed = true;
          return std::unique_ptr<BlockSource>(std::make_unique<Borrowed>(*m->second.blocks));
        }
        return std::unique_ptr<BlockSource>(std::make_unique<MemoryBlocks>(m->second.disk));
      }
      auto fromFiles = openBlockSource(path, systemFileOps(), access, wait);
      if (auto* source = std::get_if<std::unique_ptr<BlockSource>>(&fromFiles)) {
        return std::unique_ptr<BlockSource>(
            std::make_unique<LoggedReads>(std::move(*source), path.string(), reads));
      }
      return fromFiles;
    };
    auto result = cli::runCommandLine(args, env);
    CliResult r;
    r.status = std::holds_alternative<int>(result) ? std::get<int>(result) : -1;
    r.out = out.str();
    r.err = err.str();
    return r;
  }

 private:
  struct Memory {
    std::shared_ptr<std::vector<uint8_t>> disk;
    std::unique_ptr<MemoryBlocks> blocks;
    bool handed = false;
  };
  std::map<std::string, FakeDiskette> floppies_;
  std::map<std::string, Memory> memory_;
};

// The lines of a text.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace tonarc::testing
