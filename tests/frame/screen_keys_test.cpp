// Ctrl-P and F1 as every menu answers them: the help pages over the menu, the screen to the
// printer where the menu prints.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_menu.h"
#include "frame/startup.h"
#include "tests/frame/menu_rig.h"
#include "tests/golden.h"

namespace tvx {
namespace {

using testing::MenuRig;

TEST(ScreenKeys, EveryMenuShowsHelpAndPrintsWhereItPrints) {
  constexpr int kHelpX = 150, kHelpY = 50, kHelpW = (48 + 4) * 8, kHelpH = (8 + 1) * 14;
  struct Case {
    const char* menu;
    const char* keys;  // from the title screen into the menu
    bool prints;
  };
  const Case cases[] = {
      {"main menu", "key Space\n", true},
      {"Utente", "key Space\nkey u\n", true},
      {"Misura", "key Space\nkey m\n", true},
      {"Misura's range panel", "key Space\nkey m\nkey r\n", false},
  };
  for (const Case& c : cases) {
    MenuRig help(std::string(c.keys) + "key F1\n");
    ASSERT_EQ(help.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded) << c.menu;
    EXPECT_TRUE(testing::MatchesGolden(help.host->screen(), kHelpX, kHelpY, kHelpW, kHelpH, "frame", "help-page-1"))
        << c.menu;

    MenuRig print(std::string(c.keys) + "key Ctrl-P\n");
    ASSERT_EQ(print.Run([](Program& p) { RunMainMenu(p); }), MenuRig::End::ScriptEnded) << c.menu;
    EXPECT_EQ(!print.printer->bytes.empty(), c.prints) << c.menu;
  }
}

}  // namespace
}  // namespace tvx
