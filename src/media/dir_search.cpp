// The directory search behind the file chooser, on a POSIX file system.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "media/files.h"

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

// Whether the name ends in `tail`, but for case.
bool matchesTail(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (foldCase(end[i]) != foldCase(tail[i])) return false;
  }
  return true;
}

// A mask taken apart once, for the thousands of names of a folder.
class Mask {
 public:
  explicit Mask(std::string_view mask) {
    for (;;) {
      const size_t end = mask.find(';');
      const std::string_view one = mask.substr(0, end);
      // "*" and a tail without wildcards ("*.WAV"), the usual mask, is
      // compared as the name's end, without globMatch's search.
      parts_.push_back({one, one.size() >= 2 && one.front() == '*' &&
                                 one.find_first_of("*?", 1) == std::string_view::npos});
      if (end == std::string_view::npos) break;
      mask.remove_prefix(end + 1);
    }
  }

  bool matches(std::string_view name) const {
    for (const Part& part : parts_) {
      if (part.tailOnly ? matchesTail(name, part.text.substr(1)) : matchesOne(name, part.text)) {
        return true;
      }
    }
    return false;
  }

 private:
  static bool matchesOne(std::string_view name, std::string_view mask) {
    if (globMatch(name, mask)) return true;
    // DOS lets ".*" match an empty extension: "*.*" finds "README" too.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
      return globMatch(name, mask.substr(0, mask.size() - 2));
    }
    return false;
  }

  struct Part {
    std::string_view text;
    bool tailOnly;
  };
  std::vector<Part> parts_;
};

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask) { return Mask(mask).matches(name); }

namespace {

// The folder's ordinary files whose names `keep` takes, in its own order.
// Straight from readdir: a folder of 10,000 names costs no path object and
// no stat per entry.
template <typename Keep>
std::vector<std::string> scanFolder(const std::filesystem::path& dir, Keep keep) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    // The name first: a folder of thousands of other files costs nothing more.
    if (name.empty() || name.front() == '.' || !keep(name)) continue;
    // The type comes with the listing; only a link (followed, so a link to
    // a regular file counts) or a file system that gives no types costs a stat.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      regular = ::fstatat(::dirfd(listing), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = foldCase(c);
  return out;
}

// Case-insensitively; names differing only in case keep a fixed order. Only
// the first `limit` are put in order, the rest dropped.
std::vector<std::string> sortedByName(std::vector<std::string> names, size_t limit) {
  std::vector<std::pair<std::string, std::string>> keyed;  // folded, name
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(folded(name), std::move(name));
  if (limit < keyed.size()) {
    std::nth_element(keyed.begin(), keyed.begin() + static_cast<ptrdiff_t>(limit), keyed.end());
    keyed.resize(limit);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
  return sorted;
}

}  // namespace

std::vector<std::string> findFiles(const std::filesystem::path& dir, std::string_view mask) {
  const Mask matcher(mask);
  return sortedByName(
      scanFolder(dir, [&matcher](std::string_view name) { return matcher.matches(name); }),
      std::numeric_limits<size_t>::max());
}

FolderScan::FolderScan(std::filesystem::path dir)
    : dir_(std::move(dir)), names_(scanFolder(dir_, [](std::string_view) { return true; })) {}

std::vector<std::string> FolderScan::matching(std::string_view mask, size_t limit) const {
  const Mask matcher(mask);
  std::vector<std::string> names;
  for (const std::string& name : names_) {
    if (matcher.matches(name)) names.push_back(name);
  }
  return sortedByName(std::move(names), limit);
}

std::optional<std::string> FolderScan::findIgnoringCase(std::string_view name) const {
  auto sameButForCase = [name](std::string_view candidate) {
    return candidate.size() == name.size() &&
           std::equal(candidate.begin(), candidate.end(), name.begin(),
                      [](char a, char b) { return foldCase(a) == foldCase(b); });
  };
  const std::string* best = nullptr;
  for (const std::string& candidate : names_) {
    if (!sameButForCase(candidate)) continue;
    if (best == nullptr || candidate < *best) best = &candidate;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

const FolderScan& FolderScans::of(const std::filesystem::path& dir) {
  auto found = scans_.find(dir);
  if (found == scans_.end()) found = scans_.emplace(dir, FolderScan(dir)).first;
  return found->second;
}

}  // namespace tonarc
