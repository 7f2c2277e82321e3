// Help paging and the clock box that keeps running in every menu.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_menu.h"
#include "frame/startup.h"
#include "program/handlers.h"
#include "program/help_pages.h"
#include "tests/frame/menu_rig.h"
#include "tests/golden.h"

namespace tvx {
namespace {

using testing::MenuRig;

constexpr char kSkipTitle[] = "key Space\n";
constexpr int kHelpX = 150, kHelpY = 50, kHelpW = (48 + 4) * 8, kHelpH = (8 + 1) * 14;

TEST(HelpPages, StoredAtTheirStrideWithHeaderAndBlankPadding) {
  ASSERT_EQ(kHelpPages.size(), 5u * 388u);
  for (size_t page = 0; page < 5; ++page) {
    const uint8_t* r = kHelpPages.data() + page * 388;
    EXPECT_EQ(r[0] | r[1] << 8, 48);
    EXPECT_EQ(r[2] | r[3] << 8, 8);
  }
  // Page 1 line 1 and its blanks, the full-width line of page 5, the last line of page 5.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kHelpPages.data() + 4), 48),
            "FUNZIONI PRINCIPALI                             ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kHelpPages.data() + 4 * 388 + 4 + 5 * 48), 48),
            " tasto  relativo  alla \"lettera iniziale\"  della");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kHelpPages.data() + 4 * 388 + 4 + 7 * 48), 48),
            "Usa \"PgUp\" per cambio pagina                P.5 ");
  const std::string text = HelpPageText(3);
  EXPECT_EQ(text.size(), 8u * 49u);
  EXPECT_EQ(text.substr(4 * 49, 49), "     Ctrl-\"P\" - Stampa dei grafici relativi alle&");
}

TEST(Help, PagesForwardAndBackWithinFiveAndEscReturnsToTheMenu) {
  struct Case {
    const char* keys;
    uint16_t page;
  };
  const Case cases[] = {
      {"", 0},
      {"key PgUp\n", 0},
      {"key PgDn\n", 1},
      {"key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n", 4},
      {"key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n", 4},
      {"key PgDn\nkey PgDn\nkey PgUp\n", 1},
      {"key PgDn\nkey q\nkey Enter\nkey Left\n", 1},  // other keys leave the page alone
  };
  for (const Case& c : cases) {
    MenuRig rig(std::string(kSkipTitle) + "key F1\n" + c.keys);
    ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded) << c.keys;
    // The help box with page `page` (0-4).
    EXPECT_TRUE(testing::MatchesGolden(rig.host->screen(), kHelpX, kHelpY, kHelpW, kHelpH, "frame",
                                       "help-page-" + std::to_string(c.page + 1)))
        << c.keys;
    EXPECT_EQ(rig.p().screen.PanelOrigin.x, kHelpX) << c.keys;
  }
}

TEST(Help, EscClosesHelpOnlyAndRestoresTheScreen) {
  // Reference: the main menu as it waits, without help.
  MenuRig plain(kSkipTitle);
  ASSERT_EQ(plain.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);

  MenuRig rig(std::string(kSkipTitle) +
              "key F1\nkey PgUp\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey Esc\n");
  ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
  EXPECT_FALSE(rig.p().menu.escape);
  EXPECT_FALSE(rig.p().menu.enter);
  EXPECT_TRUE(testing::SameArea(rig.host->screen(), plain.host->screen(), 0, 0, 639, 479));

  // After help, S is Salva again rather than the quit prompt's answer.
  MenuRig then(std::string(kSkipTitle) + "key F1\nkey Esc\nkey s\n");
  ASSERT_EQ(then.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
  EXPECT_EQ(then.p().frame.lastItemRun, 2);
}

// The clock box as DrawClock paints it at the given time.
platform::Framebuffer ExpectedClock(int hour, int minute) {
  MenuRig rig("", platform::DateTime{1991, 3, 5, hour, minute, 0});
  DrawClock(rig.p().screen, ClockPos);
  return rig.host->screen();
}

bool ClockShows(MenuRig& rig, int hour, int minute) {
  platform::Framebuffer expected = ExpectedClock(hour, minute);
  return testing::SameArea(rig.host->screen(), expected, ClockPos.x, ClockPos.y, 55, 15);
}

TEST(Clock, ChangesAtTheMinuteInTheMenuInHelpAndInASubMenu) {
  const platform::DateTime start{1991, 3, 5, 10, 59, 30};
  {
    MenuRig rig(std::string(kSkipTitle) + "wait 20000\n", start);
    ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
    EXPECT_TRUE(ClockShows(rig, 10, 59));
  }
  {
    MenuRig rig(std::string(kSkipTitle) + "wait 40000\n", start);
    ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
    EXPECT_TRUE(ClockShows(rig, 11, 0));
  }
  {
    MenuRig rig(std::string(kSkipTitle) + "key F1\nwait 40000\n", start);
    ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
    EXPECT_TRUE(ClockShows(rig, 11, 0));
  }
  {
    // The Misura menu's loop polls through PollMenuKey too.
    MenuRig rig(std::string(kSkipTitle) + "key m\nwait 40000\n", start);
    ASSERT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded);
    EXPECT_EQ(rig.p().frame.lastItemRun, 1);
    EXPECT_TRUE(ClockShows(rig, 11, 0));
  }
  {
    // A sub-menu's loop waits for its keys through WaitMenuKey.
    MenuRig rig("wait 40000\nkey Esc\n", start);
    Program& p = rig.p();
    DrawClock(p.screen, ClockPos);
    PollMenuKey(p);  // remembers 10:59 (the box already shows it)
    uint8_t code = 0;
    ASSERT_EQ(rig.Run([&](Program& q) { code = WaitMenuKey(q); }), MenuRig::End::Returned);
    EXPECT_EQ(code, 0x1B);
    EXPECT_TRUE(p.menu.escape);
    EXPECT_GE(rig.host->clock().Micros(), 40'000'000u);
    EXPECT_TRUE(ClockShows(rig, 11, 0));
  }
}

TEST(PollMenuKey, TakesOneKeyAndUpdatesTheMenuInput) {
  struct Case {
    const char* key;
    uint8_t code;
    bool enter, escape, left, right;
    uint16_t pending;
  };
  // current 2 of 0..5
  const Case cases[] = {
      {"key Esc\n", 0x1B, true, true, false, false, 7},
      {"key Q\n", 'Q', true, true, false, false, 7},
      {"key Alt-Q\n", 0, true, true, false, false, 7},
      {"key Ctrl-Q\n", 0x11, true, true, false, false, 7},
      {"key Enter\n", 0x0D, true, false, false, false, 7},
      {"key Left\n", 0, false, false, true, false, 7},
      {"key Right\n", 0, false, false, false, true, 7},
      {"key Up\n", 0, false, false, false, false, 1},
      {"key Down\n", 0, false, false, false, false, 3},
      {"key x\n", 'x', false, false, false, false, 2},
  };
  for (const Case& c : cases) {
    MenuRig rig(c.key);
    Program& p = rig.p();
    p.menu.current = 2;
    p.menu.pending = 7;  // only the keys of the last branch (arrows up and down, the rest) set it
    p.menu.last = 5;
    const uint8_t code = PollMenuKey(p);
    ASSERT_TRUE(p.frame.keyTaken) << c.key;
    EXPECT_EQ(code, c.code) << c.key;
    EXPECT_EQ(p.menu.enter, c.enter) << c.key;
    EXPECT_EQ(p.menu.escape, c.escape) << c.key;
    EXPECT_EQ(p.menu.left, c.left) << c.key;
    EXPECT_EQ(p.menu.right, c.right) << c.key;
    EXPECT_EQ(p.menu.pending, c.pending) << c.key;
    EXPECT_NE(p.menu.scanCode, 0) << c.key;
    // The key is gone: the next poll finds nothing and the script is over.
    EXPECT_THROW(PollMenuKey(p), platform::HostExit) << c.key;
  }
}

}  // namespace
}  // namespace tvx
