// The title animation: beats, the key check between beats and the pulses it leaves.
#include <gtest/gtest.h>

#include "frame/main_menu.h"
#include "platform/timing.h"
#include "tests/frame/menu_rig.h"
#include "tests/golden.h"

namespace tvx {
namespace {

using testing::MenuRig;

// The animation runs after the title prompt, whose text leaves CurrentColour at 15.
MenuRig::End Play(MenuRig& rig, int* beats = nullptr) {
  return rig.Run([&](Program& p) {
    p.screen.CurrentColour = 15;
    const int n = PlayTitleAnimation(p.screen);
    if (beats) *beats = n;
  });
}

// A point on the middle curve of the pulse drawn at x = P, outside the heart: logical (95, 10).
uint8_t PulseMark(MenuRig& rig, int pulseX) {
  const int unit = 5 * rig.p().screen.RowUnit;
  return rig.Pixel(pulseX + 95, unit * 10 / 4 + 40);
}

TEST(TitleAnimation, AKeyDuringTheFirstBeatLeavesTwoPulsesAndIsUsedUp) {
  MenuRig rig("key m\n");
  int beats = 0;
  ASSERT_EQ(Play(rig, &beats), MenuRig::End::Returned);
  EXPECT_EQ(beats, 1);
  EXPECT_EQ(PulseMark(rig, 100), 15);
  EXPECT_EQ(PulseMark(rig, 180), 15);
  EXPECT_EQ(PulseMark(rig, 260), 0);
  EXPECT_EQ(rig.p().screen.RowUnit, 12);
  EXPECT_EQ(rig.p().screen.WriteMode, kReplace);
  // The key was taken: the next look finds the script over.
  EXPECT_THROW(rig.host->PeekKey(), platform::HostExit);
}

TEST(TitleAnimation, WithoutAKeyFourBeatsJoinTheTraceAlongTheBaseLine) {
  for (uint8_t display : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    MenuRig rig("wait 60000\n", {1991, 3, 5, 10, 0, 0}, display);
    const uint64_t before = rig.host->clock().Micros();
    int beats = 0;
    ASSERT_EQ(Play(rig, &beats), MenuRig::End::Returned);
    EXPECT_EQ(beats, 4);
    // 80 pauses of one DelayUnit each.
    EXPECT_EQ(rig.host->clock().Micros() - before, 80u * platform::timing::kDelayUnit);
    const uint8_t lit = 15;
    for (int x : {100, 180, 260, 340, 420}) EXPECT_EQ(PulseMark(rig, x), lit) << int(display) << " " << x;
    // The base line on logical y = 8 ends at x = 550; the trace runs to its end.
    const int baseY = 5 * rig.p().screen.RowUnit * 8 / 4 + 40;
    EXPECT_EQ(rig.Pixel(550, baseY), lit);
    EXPECT_NE(rig.Pixel(551, baseY), lit);
  }
}

// What must remain after one beat: the base line, the pulses at 100 and 180 and the heart XOR-ed
// once; every step of the beat erases what it drew.
TEST(TitleAnimation, EveryStepErasesWhatItDrew) {
  MenuRig rig("key Space\n");
  ASSERT_EQ(Play(rig), MenuRig::End::Returned);
  EXPECT_TRUE(testing::MatchesGolden(rig.host->screen(), "frame", "title-after-one-beat"));
  // The heart is XOR-ed once: lit on a point of its first curve over the black screen.
  EXPECT_EQ(rig.Pixel(251, 66), 15);
}

}  // namespace
}  // namespace tvx
