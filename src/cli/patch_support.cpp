#include "cli/patch_support.h"

#include <cctype>
#include <vector>

namespace tonarc::cli {

namespace {

std::string foldedName(std::string_view text) {
  std::string out(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string shownPatchName(const PatchRecord& record) {
  std::string name;
  for (char c : record.name) {
    const auto byte = static_cast<uint8_t>(c);
    name += byte >= 0x20 && byte < 0x7F ? c : ' ';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

PatchLookup findPatch(const Volume& volume, std::string_view query) {
  if (!query.empty() && query.size() <= 2 &&
      std::isdigit(static_cast<unsigned char>(query.front())) &&
      std::isdigit(static_cast<unsigned char>(query.back()))) {
    const int number = std::stoi(std::string(query));
    if (number >= 1 && number <= kPatchCount) return {number - 1, {}};
    return {std::nullopt, "there is no patch " + std::string(query) + " (1-16)"};
  }
  std::vector<int> found;
  for (int p = 0; p < kPatchCount; ++p) {
    if (foldedName(shownPatchName(volume.patchArea[p])) == foldedName(query)) found.push_back(p);
  }
  if (found.size() == 1) return {found.front(), {}};
  if (found.empty()) return {std::nullopt, "no patch is named \"" + std::string(query) + "\""};
  std::string numbers;
  for (int p : found) numbers += (numbers.empty() ? "" : ", ") + std::to_string(p + 1);
  return {std::nullopt, "the name \"" + std::string(query) + "\" is taken by patches " + numbers +
                            ": give the patch number"};
}

}  // namespace tonarc::cli
