#pragma once
// Names for the files the tone operations make, when the plain name is taken.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tonarc {

// Numbered names tried before giving up: BASE-2 ... BASE-999.
constexpr int kLastNumberedName = 999;

// Any directory entry of this name, a dangling link too: the rename that
// gives a new file its name would replace it.
bool nameTaken(const std::filesystem::path& path);

// The first of BASE-2, BASE-3, ... (numberedName) under which no file with
// any of the extensions (".wav") is taken in `directory`; none when every
// one up to kLastNumberedName is.
std::optional<std::string> freeNumberedName(const std::filesystem::path& directory,
                                            std::string_view base,
                                            std::initializer_list<std::string_view> extensions);

// The reason a file is not written when freeNumberedName finds no name.
std::string noFreeNameReason();

}  // namespace tonarc
