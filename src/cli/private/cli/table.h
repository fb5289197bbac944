#pragma once
// Output for people: columns aligned on the widest cell, two blanks apart,
// the heading emphasised only on a terminal.

#include <ostream>
#include <string>
#include <vector>

namespace tonarc::cli {

class Table {
 public:
  enum class Align { Left, Right };
  struct Column {
    std::string heading;
    Align align = Align::Left;
  };

  explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.empty(); }
  // indent: blanks before every line. The last column is not padded.
  void print(std::ostream& out, bool terminal, int indent = 0) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// Terminal cells a UTF-8 text takes: one per character.
size_t displayWidth(const std::string& utf8);

// Bold on a terminal, plain text elsewhere.
std::string emphasised(const std::string& text, bool terminal);

}  // namespace tonarc::cli
