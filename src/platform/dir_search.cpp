// The directory search behind the file chooser, on a POSIX file system.

#include <algorithm>
#include <system_error>

#include "platform/files.h"

namespace tonarc {

namespace {

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' takes any run of characters (dots included, since long names may hold
// several), '?' exactly one.
bool globMatch(std::string_view name, std::string_view mask) {
  size_t n = 0, m = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || foldCase(mask[m]) == foldCase(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool lessCaseInsensitive(const std::string& a, const std::string& b) {
  auto folded =
      std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                   [](char x, char y) { return foldCase(x) < foldCase(y); });
  if (folded) return true;
  bool equalFolded = std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                [](char x, char y) { return foldCase(x) == foldCase(y); });
  // Names differing only in case keep a fixed order.
  return equalFolded && a < b;
}

bool matchesOne(std::string_view name, std::string_view mask) {
  if (globMatch(name, mask)) return true;
  // DOS lets ".*" match an empty extension: "*.*" finds "README" too.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return globMatch(name, mask.substr(0, mask.size() - 2));
  }
  return false;
}

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
  for (;;) {
    const size_t end = mask.find(';');
    if (matchesOne(name, mask.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    mask.remove_prefix(end + 1);
  }
}

std::vector<std::string> findFiles(const std::filesystem::path& dir, std::string_view mask) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The name first: a folder of thousands of other files costs no stat each.
    if (name.empty() || name.front() == '.' || !matchesMask(name, mask)) continue;
    // The entry's own type comes with the directory listing, without a
    // stat; only a link is followed, so a link to a regular file counts.
    std::error_code statusError;
    std::filesystem::file_status type = it->symlink_status(statusError);
    if (!statusError && std::filesystem::is_symlink(type)) type = it->status(statusError);
    if (statusError || !std::filesystem::is_regular_file(type)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), lessCaseInsensitive);
  return names;
}

}  // namespace tonarc
