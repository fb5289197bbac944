#include "wave/sound_libraries.h"

#include <gtest/gtest.h>

namespace tonarc {
namespace {

TEST(SoundLibraries, LoadedByNameWithEveryCall) {
  auto sndfile = loadSndfile();
  ASSERT_TRUE(std::holds_alternative<SndfileCalls>(sndfile)) << std::get<std::string>(sndfile);
  EXPECT_NE(std::get<SndfileCalls>(sndfile).openVirtual, nullptr);
  auto soxr = loadSoxr();
  ASSERT_TRUE(std::holds_alternative<SoxrCalls>(soxr)) << std::get<std::string>(soxr);
  EXPECT_NE(std::get<SoxrCalls>(soxr).process, nullptr);
}

// A library that is not there, or one without the calls, is one line that
// names it.
TEST(SoundLibraries, AMissingLibraryIsOneLineNamingIt) {
  struct Case {
    std::string message;
    std::string starts;
    std::string names;
  };
  const Case cases[] = {
      {std::get<std::string>(loadSndfile("libtonarc-absent.so.1")), "cannot load libsndfile: ",
       "libtonarc-absent.so.1"},
      {std::get<std::string>(loadSoxr("libtonarc-absent.so.0")), "cannot load libsoxr: ",
       "libtonarc-absent.so.0"},
      // The C library is there, but holds no sf_open_virtual.
      {std::get<std::string>(loadSndfile("libc.so.6")), "cannot load libsndfile: ",
       "sf_open_virtual"},
      {std::get<std::string>(loadSoxr("libc.so.6")), "cannot load libsoxr: ", "soxr_create"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.message.rfind(c.starts, 0), 0u) << c.message;
    EXPECT_NE(c.message.find(c.names), std::string::npos) << c.message;
    EXPECT_EQ(c.message.find('\n'), std::string::npos) << c.message;
  }
}

}  // namespace
}  // namespace tonarc
