#pragma once
// The questions of the sector layer answered from a script, with a log of
// what was asked and which indicator texts were shown. Running out of
// answers fails the test (and answers Escape) instead of hanging.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <vector>

#include "volume/volume.h"

namespace tonarc::testing {

class ScriptedPrompts : public SectorPrompts {
 public:
  enum class Question { InsertDisk, BadSector, WriteProtected };
  struct Shown {
    const Volume* volume;
    DriveStatusText text;
  };

  void answer(std::initializer_list<Answer> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }
  bool allAnswered() const { return answers_.empty(); }

  std::vector<Question> questions;
  std::vector<Shown> shown;

  // The indicator texts shown, in order, whatever the drive.
  std::vector<DriveStatusText> shownTexts() const {
    std::vector<DriveStatusText> texts;
    for (const Shown& s : shown) texts.push_back(s.text);
    return texts;
  }

  Answer askInsertDisk(const Volume&) override { return ask(Question::InsertDisk); }
  Answer askBadSector(const Volume&, int sector) override {
    badSectors.push_back(sector);
    return ask(Question::BadSector);
  }
  Answer askWriteProtected(const Volume&) override { return ask(Question::WriteProtected); }
  void showDriveStatus(const Volume& volume, DriveStatusText text) override {
    shown.push_back({&volume, text});
  }
  std::vector<int> badSectors;  // the sector each bad-sector question named

 private:
  Answer ask(Question question) {
    questions.push_back(question);
    if (answers_.empty()) {
      ADD_FAILURE() << "a question came with no answer scripted";
      return Answer::Escape;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
  }

  std::deque<Answer> answers_;
};

}  // namespace tonarc::testing
