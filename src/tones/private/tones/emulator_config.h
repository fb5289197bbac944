#pragma once
// IMG.CFG, the floppy emulator's file of geometries for raw image files
// (FlashFloppy's INI form: sections "[TAG::SIZE]" of "key = value" lines):
// the one this program writes for W-30 disks, and what an existing one says
// about the images a stick holds.

#include <string>
#include <string_view>
#include <vector>

namespace tonarc {

constexpr std::string_view kEmulatorConfigName = "IMG.CFG";
// The emulator reads IMG.CFG from this folder of the stick's root when it
// exists, and then not from the root itself.
constexpr std::string_view kEmulatorConfigFolder = "FF";

// The file written when a stick has none: one section for untagged
// 737,280-byte images ("DSKA0000.img", "STRINGS.img") with the W-30's 80
// cylinders, 2 heads, 9 sectors of 512 bytes a track and 250 kbit/s, laid
// out as the emulator's own Roland example is.
std::string w30EmulatorConfig();

// What the sections of `text` that apply to untagged 737,280-byte images
// give other than a W-30 disk has, one item each ("secs = 18", "no bps",
// "mode = fm"), in the order found; empty when they agree or when no
// section applies (the emulator then tells the geometry by the size, as a
// W-30 disk wants).
std::vector<std::string> w30ConfigDifferences(std::string_view text);

// "80 cylinders, 2 heads, 9 sectors of 512 bytes a track, 250 kbit/s".
std::string_view w30GeometryWords();

}  // namespace tonarc
