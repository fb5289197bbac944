/*
 * Runs the stick command, which fills a folder with disk images for an emulator, named by slot or
 * by content, and writes IMG.CFG, INDEX.TXT and index.json beside them. Images prepares the source
 * files and an empty stick folder in a scratch directory, and its run() puts the command and that
 * folder before a test's own arguments. The tests then check the status, the messages and the
 * bytes left in the folder. What a run leaves there is the starting point of the next one, so the
 * order of runs within a test matters; a new Images starts from an empty stick.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "cli_support.h"
#include "media/hfe_file.h"
#include "support/disk_builder.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"
#include "tones/emulator_config.h"
#include "volume/format_volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> testData(const std::string& name) {
  return ScratchDir::read(fs::path(TONARC_TEST_DATA) / "disks" / name);
}

// std::get throws if the conversion gave its other alternative, so a failed setup ends the test
// instead of comparing against an empty image.
std::vector<uint8_t> hfeOf(const std::vector<uint8_t>& raw) {
  return std::get<std::vector<uint8_t>>(hfeFromRaw(raw));
}

// The bytes are taken over unchanged, so the CR LF line ends of INDEX.TXT stay visible to the
// comparisons.
std::string textOf(const fs::path& file) {
  const auto bytes = ScratchDir::read(file);
  return {bytes.begin(), bytes.end()};
}

// A folder of images as an owner has them, raw and HFE, the instrument's own
// blank disk among them, and an empty stick.
struct Images {
  // Declared first because the members below are initialised in order of declaration: stick and
  // paths use dir, and paths also needs strings and piano to be built already.
  ScratchDir dir;
  fs::path stick = dir / "stick";
  // The two tones take 4 and 6 units of bank A, which is why the listings show 18 - 10 = 8 free
  // there. PIANO1 below takes 2 units of bank B, leaving 16.
  std::vector<uint8_t> strings = DiskBuilder()
                                     .tone(0, "VIOLIN", 0, 0, 4)
                                     .tone(1, "CELLO", 0, 4, 6)
                                     .memo({"STRINGS", "1991"})
                                     .bytes();
  std::vector<uint8_t> piano = DiskBuilder().tone(3, "PIANO1", 1, 0, 2).bytes();
  // Initialising this member writes the four files. Their order is the slot order the tests rely
  // on: 0 and 1 are raw, 2 and 3 are HFE, and paths[2] is the one with missing sectors. The first
  // is raw despite its .sdk extension and becomes DSKA0000.img.
  std::vector<std::string> paths = {
      dir.write("strings.sdk", strings).string(),
      dir.write("instrument.img", testData("w30-blank-from-instrument.img")).string(),
      dir.write("instrument.hfe", testData("w30-blank-from-instrument.hfe")).string(),
      dir.write("piano.hfe", hfeOf(piano)).string(),
  };
  Images() { fs::create_directory(stick); }

  // A test passes its own Cli when it has to set it up beforehand, as the full-stick test does
  // with failing file operations; otherwise a new one is used for each run.
  CliResult run(std::vector<std::string> args, Cli* cli = nullptr) const {
    args.insert(args.begin(), {"stick", stick.string()});
    Cli plain;
    return (cli != nullptr ? *cli : plain).run(args);
  }
  std::vector<std::string> withImages(std::vector<std::string> more) const {
    std::vector<std::string> args = paths;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Directory order is unspecified, so the names are sorted, by character code: capitals come
  // first and INDEX.TXT stands before index.json. Subfolders and hidden files are counted too.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(stick)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(CliStick, FillsTheSlotsInOrderWithTheImagesAsTheyAreAndIndexesThem) {
  Images images;
  CliResult r = images.run(images.withImages({"--blank", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The instrument's HFE image lacks sectors, but it is copied here as it is, so there is nothing
  // to report. Only --img brings the damage up.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(images.names(), (std::vector<std::string>{
                                "DSKA0000.img", "DSKA0001.img", "DSKA0002.hfe", "DSKA0003.hfe",
                                "DSKA0004.img", "IMG.CFG", "INDEX.TXT", "index.json"}));
  const std::vector<std::string> slots = {"DSKA0000.img", "DSKA0001.img", "DSKA0002.hfe",
                                          "DSKA0003.hfe"};
  for (size_t k = 0; k < slots.size(); ++k) {
    // Comparing inside EXPECT_TRUE makes a mismatch print the slot's name instead of the bytes of
    // two whole images.
    EXPECT_TRUE(ScratchDir::read(images.stick / slots[k]) == ScratchDir::read(images.paths[k]))
        << slots[k];
  }
  EXPECT_TRUE(ScratchDir::read(images.stick / "DSKA0004.img") == blankImage());
  EXPECT_EQ(textOf(images.stick / "IMG.CFG"), w30EmulatorConfig());

  // index.json is what catalogue finds there, the path within the stick and
  // the slot first.
  CliResult catalogue = Cli().run({"catalogue", images.stick.string(), "--json"});
  ASSERT_EQ(catalogue.status, 0) << catalogue.err;
  auto found = catalogue.json();
  auto index = nlohmann::ordered_json::parse(textOf(images.stick / "index.json"));
  ASSERT_EQ(index.size(), 5u);
  ASSERT_EQ(found.size(), 5u);
  // Entry k of the index is paired with entry k of catalogue, so both must come in slot order. The
  // directory is cut from catalogue's path and the slot taken out of the index entry; what remains
  // has to be equal.
  for (size_t k = 0; k < index.size(); ++k) {
    nlohmann::ordered_json want = found[k];
    want["path"] = fs::path(want["path"].get<std::string>()).filename().string();
    nlohmann::ordered_json got = index[k];
    EXPECT_EQ(got["slot"], static_cast<int>(k));
    // ordered_json keeps the keys as they were written, so the second key can be checked by
    // position.
    EXPECT_EQ(std::next(got.begin()).key(), "slot") << "after the schema";
    got.erase("slot");
    EXPECT_EQ(got, want) << k;
  }
  // The index, printed.
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                "slot  file          model  disk type          free A  free B  memo        "
                "                                                 tones",
                "0000  DSKA0000.img  W-30   Sound & Song disk       8      18  STRINGS / 1991"
                "                                               VIOLIN, CELLO",
                "0001  DSKA0001.img  W-30   Sound & Song disk      18      18",
                "0002  DSKA0002.hfe  W-30   Sound & Song disk      18      18",
                "0003  DSKA0003.hfe  W-30   Sound & Song disk      18      16            "
                "                                                   PIANO1",
                "0004  DSKA0004.img  W-30   Sound & Song disk      18      18  Formatted / with / "
                "TONARC  V3.5 / =====by===== / T. Marovek",
            }));

  // The printed table joins memo lines with " / ", while here each has its own line. An empty memo
  // or tone list shows as "-", and every line ends in CR LF.
  const std::string text = textOf(images.stick / "INDEX.TXT");
  EXPECT_EQ(text,
            "What the images of this folder hold, as tonarc read them: 5 images.\r\n"
            "The slot is the number the emulator's indexed mode shows.\r\n"
            "\r\n"
            "slot 0000  DSKA0000.img\r\n"
            "  W-30 Sound & Song disk, free units A 8, B 18\r\n"
            "  memo:  STRINGS\r\n"
            "         1991\r\n"
            "  tones: VIOLIN, CELLO\r\n"
            "\r\n"
            "slot 0001  DSKA0001.img\r\n"
            "  W-30 Sound & Song disk, free units A 18, B 18\r\n"
            "  memo:  -\r\n"
            "  tones: -\r\n"
            "\r\n"
            "slot 0002  DSKA0002.hfe\r\n"
            "  W-30 Sound & Song disk, free units A 18, B 18\r\n"
            "  memo:  -\r\n"
            "  tones: -\r\n"
            "\r\n"
            "slot 0003  DSKA0003.hfe\r\n"
            "  W-30 Sound & Song disk, free units A 18, B 16\r\n"
            "  memo:  -\r\n"
            "  tones: PIANO1\r\n"
            "\r\n"
            "slot 0004  DSKA0004.img\r\n"
            "  W-30 Sound & Song disk, free units A 18, B 18\r\n"
            "  memo:  Formatted\r\n"
            "         with\r\n"
            "         TONARC  V3.5\r\n"
            "         =====by=====\r\n"
            "         T. Marovek\r\n"
            "  tones: -\r\n");
}

TEST(CliStick, HfeAndImgConvertEveryImageToTheOneFormat) {
  Images images;
  CliResult hfe = images.run(images.withImages({"--hfe", "--blank", "1"}));
  ASSERT_EQ(hfe.status, 0) << hfe.err;
  // The two sources that are HFE already must arrive byte for byte; the two raw ones and the blank
  // disk are converted.
  const std::vector<std::vector<uint8_t>> asHfe = {
      hfeOf(images.strings), hfeOf(testData("w30-blank-from-instrument.img")),
      testData("w30-blank-from-instrument.hfe"), hfeOf(images.piano), hfeOf(blankImage())};
  for (size_t k = 0; k < asHfe.size(); ++k) {
    const std::string name = "DSKA000" + std::to_string(k) + ".hfe";
    EXPECT_TRUE(ScratchDir::read(images.stick / name) == asHfe[k]) << name;
  }
  EXPECT_FALSE(fs::exists(images.stick / "IMG.CFG")) << "no raw image needs it";

  // The instrument's HFE image lacks sectors: made raw only when asked.
  Images raw;
  CliResult refused = raw.run(raw.withImages({"--img"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tonarc: " + raw.paths[2] +
                             ": 26 sectors are missing or damaged (the first: sector 9): it cannot "
                             "be made a raw image as it is (--ignore-bad-sectors writes them as "
                             "they could be read)\n");
  // The damaged image is the third of four, yet the two before it are not on the stick either: the
  // refusal comes before the first file is written.
  EXPECT_TRUE(raw.names().empty());
  // The refused run left the stick empty, so this one starts at slot 0 without --force.
  CliResult img = raw.run(raw.withImages({"--img", "--ignore-bad-sectors"}));
  ASSERT_EQ(img.status, 0) << img.err;
  EXPECT_EQ(img.err, "tonarc: " + raw.paths[2] +
                         ": 26 sectors are missing or damaged (the first: sector 9): written to "
                         "DSKA0002.img as they could be read\n");
  // The third entry is what rawFromHfe recovers from the damaged image, so the file on the stick
  // must hold exactly that partial result.
  const std::vector<std::vector<uint8_t>> asRaw = {
      images.strings, testData("w30-blank-from-instrument.img"),
      std::get<RawFromHfe>(rawFromHfe(testData("w30-blank-from-instrument.hfe"))).image,
      images.piano};
  for (size_t k = 0; k < asRaw.size(); ++k) {
    const std::string name = "DSKA000" + std::to_string(k) + ".img";
    EXPECT_TRUE(ScratchDir::read(raw.stick / name) == asRaw[k]) << name;
  }
}

TEST(CliStick, ATakenSlotIsRefusedUnlessAppendedAfterOrReplaced) {
  Images images;
  // Leaves DSKA0000.img and DSKA0001.hfe, one raw and one HFE slot, for the runs below to meet.
  ASSERT_EQ(images.run({images.paths[0], images.paths[3]}).status, 0);
  const std::string before = textOf(images.stick / "index.json");

  CliResult refused = images.run({images.paths[1]});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tonarc: " + (images.stick / "DSKA0000.img").string() +
                             ": already exists (--force replaces it, --append starts after the "
                             "highest slot)\n");
  EXPECT_EQ(refused.out, "");
  // A refused run must not touch the index either, or it would no longer describe the files in the
  // folder.
  EXPECT_EQ(textOf(images.stick / "index.json"), before);

  // The highest slot in use is 1, so the image goes to slot 2 and the blank disk to slot 3.
  CliResult appended = images.run({images.paths[1], "--append", "--blank", "1"});
  ASSERT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(images.names(),
            (std::vector<std::string>{"DSKA0000.img", "DSKA0001.hfe", "DSKA0002.img",
                                      "DSKA0003.img", "IMG.CFG", "INDEX.TXT", "index.json"}));
  EXPECT_TRUE(ScratchDir::read(images.stick / "DSKA0002.img") == ScratchDir::read(images.paths[1]));

  // Slot 1 becomes raw: its HFE file goes with it.
  CliResult forced = images.run({images.paths[0], images.paths[0], "--force", "--img"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(images.names(),
            (std::vector<std::string>{"DSKA0000.img", "DSKA0001.img", "DSKA0002.img",
                                      "DSKA0003.img", "IMG.CFG", "INDEX.TXT", "index.json"}));
  EXPECT_TRUE(ScratchDir::read(images.stick / "DSKA0001.img") == images.strings);
  auto index = nlohmann::ordered_json::parse(textOf(images.stick / "index.json"));
  // The index covers the whole folder: slots 2 and 3 are in it although this run did not write
  // them.
  ASSERT_EQ(index.size(), 4u);
  // JSON keeps a memo line at its full 12 characters, "STRINGS" and five spaces; the printed table
  // and INDEX.TXT leave the padding out.
  EXPECT_EQ(index[1]["memo"][0], "STRINGS     ");
}

TEST(CliStick, NamesByContentAreFoundAgainByMemo) {
  Images images;
  // The memo gives STRINGS and, where there is none, a tone gives PIANO1. The instrument's disks
  // have neither and keep the name of their source file; as both would be "instrument", the second
  // becomes "instrument-2".
  CliResult r = images.run(images.withImages({"--names", "--blank", "1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(images.names(), (std::vector<std::string>{"IMG.CFG", "INDEX.TXT", "PIANO1.hfe",
                                                      "STRINGS.img", "blank.img", "index.json",
                                                      "instrument-2.hfe", "instrument.img"}));
  // In the emulator's order of names, with no slot numbers.
  auto index = nlohmann::ordered_json::parse(textOf(images.stick / "index.json"));
  std::vector<std::string> order;
  for (const auto& e : index) {
    EXPECT_TRUE(e["slot"].is_null());
    order.push_back(e["path"]);
  }
  // Unlike names(), this order ignores case, so PIANO1 follows instrument. The extension does not
  // count either: by plain character code "instrument-2.hfe" would come before "instrument.img",
  // since '-' sorts before '.'.
  EXPECT_EQ(order, (std::vector<std::string>{"blank.img", "instrument.img", "instrument-2.hfe",
                                             "PIANO1.hfe", "STRINGS.img"}));

  // Two equal names within one run are told apart by a number, but a name already on the stick is
  // refused unless --append or --force is given.
  CliResult again = images.run({images.paths[0], "--names"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "tonarc: " + (images.stick / "STRINGS.img").string() +
                           ": already exists (--force replaces it, --append gives the new file a "
                           "number)\n");
}

TEST(CliStick, AnImgCfgThereIsKeptAndCheckedWhereTheEmulatorReadsIt) {
  struct Case {
    std::string name;
    std::string folder;  // where it is, "" the stick's root
    std::string text;
    // The expected message from the path below the stick onwards; empty means the run must print
    // nothing.
    std::string warning;
  };
  const std::string roland =
      "# Mine\n[os::737280]\ncyls = 80\nheads = 2\nsecs = 9\nbps = 512\ninterleave = 2\n"
      "[::737280]\ncyls = 80\nheads = 2\nsecs = 9\nbps = 512\n";
  // A warning names just what differs. In the second case cyls, heads and bps fit and only secs =
  // 18 is given; in the third, heads = 1 is wrong and the three values not set are listed as "no
  // cyls, no secs, no bps".
  const std::vector<Case> cases = {
      {"the same values", "", roland, ""},
      {"in FF, other values", "FF", "[::737280]\ncyls = 80\nheads = 2\nsecs = 18\nbps = 512\n",
       "FF/IMG.CFG: kept as it is, but it gives untagged 737,280-byte images secs = 18 (a W-30 "
       "disk has 80 cylinders, 2 heads, 9 sectors of 512 bytes a track, 250 kbit/s)"},
      {"named in lower case", "", "[default]\nheads = 1\n",
       "img.cfg: kept as it is, but it gives untagged 737,280-byte images heads = 1, no cyls, no "
       "secs, no bps (a W-30 disk has 80 cylinders, 2 heads, 9 sectors of 512 bytes a track, 250 "
       "kbit/s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Images images;
    fs::path folder = images.stick;
    // The /= also changes folder itself, so the check further down reads the file from FF. The
    // directory has to exist before the configuration is written into it.
    if (!c.folder.empty()) fs::create_directory(folder /= c.folder);
    const std::string file = c.name == "named in lower case" ? "img.cfg" : "IMG.CFG";
    images.dir.write("stick/" + (c.folder.empty() ? "" : c.folder + "/") + file,
                     std::vector<uint8_t>(c.text.begin(), c.text.end()));
    CliResult r = images.run({images.paths[0]});
    // An unsuitable IMG.CFG is worth a warning, not a failure: the images are written all the
    // same.
    EXPECT_EQ(r.status, 0);
    // Joining the warning as if it were a path only puts the stick's folder and a separator before
    // it, which is how the message begins.
    EXPECT_EQ(r.err,
              c.warning.empty() ? "" : "tonarc: " + (images.stick / c.warning).string() + "\n");
    EXPECT_EQ(textOf(folder / file), c.text);
    // In every case the image, INDEX.TXT and index.json make three; the fourth is the IMG.CFG
    // already there or, in the FF case, the folder FF itself.
    EXPECT_EQ(images.names().size(), 4u) << "no IMG.CFG beside it";
  }
  // Absent from FF, it is written there: the emulator then reads no other.
  Images images;
  fs::create_directory(images.stick / "FF");
  ASSERT_EQ(images.run({images.paths[0]}).status, 0);
  EXPECT_EQ(textOf(images.stick / "FF/IMG.CFG"), w30EmulatorConfig());
  EXPECT_FALSE(fs::exists(images.stick / "IMG.CFG"));
}

TEST(CliStick, ListShowsTheImagesOfAFolderFoundByWhatTheyHold) {
  Images images;
  // The extension plays no part: the contents make it an image, and the DSKA0002 in its name makes
  // it slot 2.
  images.dir.write("stick/DSKA0002.out", images.strings);
  images.dir.write("stick/DSKA0000.hfe", hfeOf(images.piano));
  images.dir.write("stick/library.w30", DiskBuilder().memo({"LIBRARY"}).bytes());
  images.dir.write("stick/readme.txt", {'r'});
  std::vector<uint8_t> dos(kDiskBytes);
  // Copies the 3 bytes of the jump and the 8 of "MSDOS5.0", 11 in all, without the string's
  // closing zero. The file has a W-30 image's size but not its contents, so it is passed over
  // without a message.
  std::memcpy(dos.data(), "\xEB\x3C\x90MSDOS5.0", 11);
  images.dir.write("stick/dos.img", dos);
  std::vector<uint8_t> half = images.strings;
  // Half of 737,280 bytes. The start still identifies a W-30 disk, so the file is listed as
  // unreadable, not ignored like dos.img.
  half.resize(368640);
  images.dir.write("stick/half.img", half);
  images.dir.write("stick/.hidden.img", images.strings);

  CliResult r = images.run({"--list"});
  // One unreadable image makes the status 1, but the table is still printed in full. Slots come
  // first in number order, then the files without a slot by name.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (images.stick / "half.img").string() +
                       ": truncated image: 368,640 of 737,280 bytes\n");
  EXPECT_EQ(
      lines(r.out),
      (std::vector<std::string>{
          "slot  file          model  disk type          free A  free B  memo            tones",
          "0000  DSKA0000.hfe  W-30   Sound & Song disk      18      16                  "
          "PIANO1",
          "0002  DSKA0002.out  W-30   Sound & Song disk       8      18  STRINGS / 1991"
          "  VIOLIN, CELLO",
          "   -  half.img      -      cannot be read",
          "   -  library.w30   W-30   Sound & Song disk      18      18  LIBRARY",
      }));
  // The seven files put there above, .hidden.img included; an INDEX.TXT, index.json or IMG.CFG
  // would raise the count.
  EXPECT_TRUE(images.names().size() == 7u) << "nothing written";

  CliResult json = images.run({"--list", "--json"});
  auto j = json.json();
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["slot"], 0);
  EXPECT_EQ(j[0]["path"], "DSKA0000.hfe");
  EXPECT_EQ(j[1]["tones"][1]["name"], "CELLO");
  EXPECT_EQ(j[2]["error"], "truncated image: 368,640 of 737,280 bytes");
  EXPECT_EQ(j[3]["memo"][0], "LIBRARY     ");

  // Another prefix: none of these is a slot file of it.
  CliResult other = images.run({"--list", "--json", "--prefix", "W30-"});
  ASSERT_EQ(other.json().size(), 4u);
  // DSKA0000.hfe is still listed for its contents; only its slot number is gone.
  EXPECT_TRUE(other.json()[0]["slot"].is_null());
}

TEST(CliStick, UsageErrors) {
  Images images;
  // Each row combines options that exclude one another, leaves out one that is needed, as --json
  // without --list, or gives a value out of range.
  const std::vector<std::vector<std::string>> cases = {
      {images.paths[0], "--list"},  {"--list", "--blank", "1"}, {"--hfe", "--img"}, {"--json"},
      {"--names", "--prefix", "X"}, {"--blank", "-1"},
  };
  for (const auto& args : cases) {
    CliResult r = images.run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("(try 'tonarc stick --help')"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(images.names().empty());
  CliResult badPrefix = images.run({images.paths[0], "--prefix", "A.B"});
  // An unusable prefix gives status 1, not the 2 of the usage errors above.
  EXPECT_EQ(badPrefix.status, 1);
  EXPECT_NE(badPrefix.err.find("the prefix \"A.B\" holds a character"), std::string::npos)
      << badPrefix.err;
}

TEST(CliStick, AFullStickSaysHowFarItGot) {
  Images images;
  // The first image's four calls (write, flush, rename, the folder's flush) go through.
  FaultyOps failing(FaultyOps::Mode::FailAt, 5, ENOSPC);
  Cli cli;
  // The Cli holds just a pointer, so failing is declared before it and outlives it.
  cli.fileOps = &failing;
  CliResult r = images.run({images.paths[0], images.paths[1]}, &cli);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (images.stick / "DSKA0001.img").string() +
                       ": cannot write: No space left on device\ntonarc: " + images.stick.string() +
                       ": stopped after 1 of 2 images, each written whole\n");
  // Nothing of the second image remains, not even an unfinished file under another name, and the
  // index files describe the one image that was written.
  EXPECT_EQ(images.names(),
            (std::vector<std::string>{"DSKA0000.img", "IMG.CFG", "INDEX.TXT", "index.json"}));
  // The heading and the line for slot 0000.
  EXPECT_EQ(lines(r.out).size(), 2u) << r.out;
}

}  // namespace
}  // namespace tonarc::testing
