#pragma once
// The questions of the tone operations answered from fields a test sets,
// with a log of what was asked and told, in order.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tones/copy.h"
#include "tones/delete.h"
#include "tones/dump.h"
#include "tones/export.h"
#include "tones/import.h"

namespace tonarc::testing {

// Files from a list in order; Next while the list goes on, then Create.
struct ScriptedImport : ImportQuestions {
  BankChoice bank = BankChoice::A;
  std::vector<std::filesystem::path> files;
  RateChoice rate = RateChoice::To30k;
  ChannelChoice channels = ChannelChoice::First;
  CutChoice cut = CutChoice::Cut;
  BadFileChoice badFile = BadFileChoice::Stop;
  std::optional<NextChoice> next;  // when set, the answer at every Next|Create

  std::vector<std::string> log;
  size_t chosen = 0;

  BankChoice chooseBank(const MemoryCount&) override {
    log.push_back("bank?");
    return bank;
  }
  std::optional<std::filesystem::path> chooseFile(int index) override {
    log.push_back("file " + std::to_string(index) + "?");
    if (chosen == files.size()) return std::nullopt;
    return files[chosen++];
  }
  RateChoice chooseRate(const std::filesystem::path& file, const SoundInfo& info) override {
    log.push_back("rate of " + file.filename().string() + " (" + std::to_string(info.sampleRate) +
                  ")?");
    return rate;
  }
  ChannelChoice chooseChannels(const std::filesystem::path& file, const SoundInfo& info) override {
    log.push_back("channels of " + file.filename().string() + " (" + std::to_string(info.channels) +
                  ")?");
    return channels;
  }
  CutChoice askCut(const ImportEntry&, uint64_t bytesThatFit) override {
    log.push_back("cut to " + std::to_string(bytesThatFit) + "?");
    return cut;
  }
  NextChoice askNextOrCreate(int filesChosen) override {
    log.push_back("next after " + std::to_string(filesChosen) + "?");
    if (next) return *next;
    return chosen < files.size() ? NextChoice::Next : NextChoice::Create;
  }
  BadFileChoice askBadFile(const ImportFileProblem& problem) override {
    log.push_back("bad file " + problem.file.path.filename().string() + "?");
    return badFile;
  }
  void fileSized(int index, const ImportEntry& entry) override {
    log.push_back("sized " + std::to_string(index) + ": " + std::to_string(entry.sizing.size));
  }
  void fileCut(int index, const ImportEntry& entry) override {
    log.push_back("cut " + std::to_string(index) + ": " + std::to_string(entry.sizing.size));
  }
  void writingSamples() override { log.push_back("writing samples"); }
  void readingFile(std::string_view name) override {
    log.push_back("reading " + std::string(name));
  }
  void writingCatalogue() override { log.push_back("writing catalogue"); }
};

struct ScriptedCopy : CopyQuestions {
  ExtentChoice extent = ExtentChoice::All;
  BankChoice bank = BankChoice::A;
  CutChoice cut = CutChoice::Cut;
  std::vector<std::string> log;

  ExtentChoice chooseExtent() override {
    log.push_back("extent?");
    return extent;
  }
  BankChoice chooseBank(const MemoryCount&) override {
    log.push_back("bank?");
    return bank;
  }
  CutChoice askCut(int wanted, int free) override {
    log.push_back("cut " + std::to_string(wanted) + " to " + std::to_string(free) + "?");
    return cut;
  }
  void copyingSamples() override { log.push_back("copying"); }
};

struct ScriptedDelete : DeleteQuestions {
  DeleteChoice answer = DeleteChoice::Delete;
  std::vector<std::string> log;

  DeleteChoice confirmDelete(int slot) override {
    log.push_back("delete " + std::to_string(slot + 1) + "?");
    return answer;
  }
  void movingToneData() override { log.push_back("moving"); }
};

struct ScriptedExport : ExportQuestions {
  ExtentChoice extent = ExtentChoice::All;
  OverwriteChoice overwrite = OverwriteChoice::Replace;
  std::vector<std::string> log;

  ExtentChoice chooseExtent() override {
    log.push_back("extent?");
    return extent;
  }
  OverwriteChoice askOverwrite(const std::filesystem::path& file) override {
    log.push_back("overwrite " + file.filename().string() + "?");
    return overwrite;
  }
  void writingWave(const std::filesystem::path& file) override {
    log.push_back("writing " + file.filename().string());
  }
  void waveFinished(const std::optional<FileProblem>& problem) override {
    log.push_back(problem ? "wave failed" : "wave written");
  }
  void writingToneFile(const std::filesystem::path& file) override {
    log.push_back("writing " + file.filename().string());
  }
};

struct ScriptedDump : DumpQuestions {
  OverwriteChoice overwrite = OverwriteChoice::Replace;
  int blocksRead = 0;
  int asked = 0;

  OverwriteChoice askOverwrite(const std::filesystem::path&) override {
    ++asked;
    return overwrite;
  }
  void readingBlock(int) override { ++blocksRead; }
};

}  // namespace tonarc::testing
