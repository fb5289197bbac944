#include "instrument/key_modes.h"

#include <gtest/gtest.h>

namespace tonarc {
namespace {

TEST(KeyModes, EachModeAsTheVelocitiesOfItsTwoLayers) {
  const LayerVelocity full{};
  const LayerVelocity silent{false, 0, 0, VelocityFade::None, std::nullopt};
  struct Case {
    PatchKeyMode mode;
    uint8_t threshold;
    uint8_t ratio;
    LayerVelocity layer1, layer2;
  } cases[] = {
      {PatchKeyMode::Normal, 64, 0, full, silent},
      {PatchKeyMode::VSwitch,
       64,
       0,
       {true, 0, 63, VelocityFade::None, {}},
       {true, 64, 127, VelocityFade::None, {}}},
      {PatchKeyMode::VSwitch,
       1,
       0,
       {true, 0, 0, VelocityFade::None, {}},
       {true, 1, 127, VelocityFade::None, {}}},
      // A threshold of 0 leaves layer 1 no velocity; one past 127 leaves layer 2 none.
      {PatchKeyMode::VSwitch, 0, 0, silent, full},
      {PatchKeyMode::VSwitch, 128, 0, {true, 0, 127, VelocityFade::None, {}}, silent},
      {PatchKeyMode::XFade,
       64,
       0,
       {true, 0, 127, VelocityFade::Out, {}},
       {true, 0, 127, VelocityFade::In, {}}},
      {PatchKeyMode::VMix, 64, 127, full, {true, 0, 127, VelocityFade::None, 1.0}},
      {PatchKeyMode::VMix, 64, 0, full, {true, 0, 127, VelocityFade::None, 0.0}},
      {PatchKeyMode::Unison, 64, 0, full, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(keyModeName(c.mode)) + " " + std::to_string(c.threshold));
    EXPECT_EQ(layerVelocity(c.mode, 0, c.threshold, c.ratio), c.layer1);
    EXPECT_EQ(layerVelocity(c.mode, 1, c.threshold, c.ratio), c.layer2);
  }
}

TEST(KeyModes, TheByteOfEachModeAndOneThatNamesNone) {
  EXPECT_EQ(keyModeOf(0), PatchKeyMode::Normal);
  EXPECT_EQ(keyModeOf(1), PatchKeyMode::VSwitch);
  EXPECT_EQ(keyModeOf(2), PatchKeyMode::XFade);
  EXPECT_EQ(keyModeOf(3), PatchKeyMode::VMix);
  EXPECT_EQ(keyModeOf(4), PatchKeyMode::Unison);
  EXPECT_EQ(keyModeOf(5), std::nullopt);
}

}  // namespace
}  // namespace tonarc
