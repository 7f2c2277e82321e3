// The main menu driven by scripted keys on a headless host.
#include "frame/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/startup.h"
#include "program/handlers.h"
#include "tests/frame/menu_rig.h"
#include "tests/golden.h"
#include "users/users.h"

namespace tvx {
namespace {

using testing::MenuRig;

// The first key of every script ends the title animation after its first beat.
constexpr char kSkipTitle[] = "key Space\n";

MenuRig::End RunMenu(MenuRig& rig) {
  return rig.Run([](Program& p) { RunMainMenu(p); });
}

// The main menu's items are 72 pixels wide from x = 14; a pixel just inside the left border of
// item k carries the highlight (background 9 XOR 7 = 14) and no text.
uint8_t ItemMark(MenuRig& rig, int item) { return rig.Pixel(15, 70 + 14 * item + 7); }

int HighlightedItem(MenuRig& rig) {
  int found = -1;
  for (int k = 0; k < 6; ++k) {
    if (ItemMark(rig, k) == (9 ^ 7)) {
      if (found >= 0) return -2;  // more than one
      found = k;
    }
  }
  return found;
}

TEST(MainMenu, ArrowsStopAtBothEnds) {
  struct Case {
    const char* keys;
    uint16_t item;
  };
  const Case cases[] = {
      {"key Up\n", 0},
      {"key Down\nkey Down\n", 2},
      {"key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n", 5},
      {"key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Up\n", 4},
  };
  for (const Case& c : cases) {
    MenuRig rig(std::string(kSkipTitle) + c.keys);
    ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded) << c.keys;
    EXPECT_EQ(rig.p().menu.current, c.item) << c.keys;
    EXPECT_EQ(rig.p().menu.last, 5) << c.keys;
    EXPECT_EQ(HighlightedItem(rig), c.item) << c.keys;
  }
}

TEST(MainMenu, EveryQuitKeyOpensThePromptAndSConfirms) {
  const char* quitKeys[] = {
      "key Q\n",     "key q\n",   "key Ctrl-Q\n",
      "key Alt-Q\n", "key Esc\n", "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n",
  };
  for (const char* keys : quitKeys) {
    for (const char* answer : {"key s\n", "key S\n"}) {
      MenuRig rig(std::string(kSkipTitle) + keys + answer);
      EXPECT_EQ(RunMenu(rig), MenuRig::End::Returned) << keys << answer;
    }
    // The prompt is on the screen while it waits: its white frame at (190, 100).
    MenuRig waiting(std::string(kSkipTitle) + keys);
    ASSERT_EQ(RunMenu(waiting), MenuRig::End::ScriptEnded) << keys;
    EXPECT_EQ(waiting.Pixel(190, 100), 15) << keys;
    EXPECT_EQ(waiting.Pixel(190 + 43 * 8 - 1, 100 + 3 * 14 - 1), 15) << keys;
  }
}

TEST(MainMenu, AnyOtherAnswerStaysInTheMenu) {
  for (const char* answer : {"key n\n", "key Enter\n", "key Esc\n", "key a\n", "key A\n"}) {
    MenuRig rig(std::string(kSkipTitle) + "key Q\n" + answer);
    ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded) << answer;
    EXPECT_FALSE(rig.p().menu.escape) << answer;
    // The prompt is gone; Q moved nothing, so the highlight is still on the first item.
    EXPECT_EQ(rig.Pixel(190 + 43 * 8 - 1, 100 + 3 * 14 - 1), rig.p().screen.BackgroundColour) << answer;
    EXPECT_EQ(HighlightedItem(rig), 0) << answer;
  }
}

TEST(MainMenu, InitialLettersStartTheirItemAtOnce) {
  struct Case {
    const char* key;
    uint8_t item;
  };
  const Case cases[] = {{"key m\n", 1}, {"key M\n", 1}, {"key u\n", 0},
                        {"key S\n", 2}, {"key t\n", 3}, {"key r\n", 4}};
  for (const Case& c : cases) {
    // Every item's screen is left with ESC (a sub-menu) or any key (a message).
    MenuRig rig(std::string(kSkipTitle) + "key Down\nkey Down\nkey Down\n" + c.key + "key Esc\n");
    ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded) << c.key;
    EXPECT_EQ(rig.p().frame.lastItemRun, c.item) << c.key;
    EXPECT_EQ(rig.p().menu.current, c.item) << c.key;
    EXPECT_FALSE(rig.p().menu.enter) << c.key;
    EXPECT_FALSE(rig.p().menu.escape) << c.key;
    EXPECT_EQ(HighlightedItem(rig), c.item) << c.key;
  }
}

TEST(MainMenu, TheMenuLooksInactiveWhileAnItemRuns) {
  // Salva without a user waits on its message: the main menu column shows a black left half, a
  // background right half and a double white line at x = 50 and 52 (where the title screen's
  // double frame runs too).
  MenuRig rig(std::string(kSkipTitle) + "key s\n");
  ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
  EXPECT_EQ(rig.p().frame.lastItemRun, 2);
  for (int item = 0; item < 6; ++item) {
    const int y = 70 + 14 * item + 7;
    EXPECT_EQ(rig.Pixel(20, y), 0) << item;
    EXPECT_EQ(rig.Pixel(50, y), 15) << item;
    EXPECT_EQ(rig.Pixel(51, y), 9) << item;
    EXPECT_EQ(rig.Pixel(52, y), 15) << item;
    EXPECT_EQ(rig.Pixel(60, y), 9) << item;
  }
  // The help box below is left as it was.
  EXPECT_EQ(rig.Pixel(14, 180), 15);
}

TEST(MainMenu, MovingAloneRunsNothing) {
  MenuRig rig(std::string(kSkipTitle) + "key Down\nkey x\nkey Left\nkey Right\n");
  ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
  EXPECT_EQ(rig.p().frame.lastItemRun, FrameState::kNoItem);
  EXPECT_EQ(rig.p().menu.current, 1);
  // No measurement: the arrows are dropped rather than kept for later.
  EXPECT_FALSE(rig.p().menu.left);
  EXPECT_FALSE(rig.p().menu.right);
}

TEST(MainMenu, ArrowsStepTheBeatViewOnlyWithAMeasurement) {
  // Misura, Start, the cuff and pump pictures, a whole measurement from the simulated unit, the
  // results screen; then Right, Right, Left.
  const std::string measure =
      std::string(kSkipTitle) + "key m\nkey Enter\nkey Space\nkey Space\nwait 120000\n";
  MenuRig before(measure, {1991, 3, 5, 10, 0, 0}, 3, "sim:seed=1");
  ASSERT_EQ(RunMenu(before), MenuRig::End::ScriptEnded);
  ASSERT_TRUE(before.p().StatusFlags & status::MeasurementValid);
  const uint16_t chosen = before.p().results.SelectedBeat;

  MenuRig rig(measure + "key Right\nkey Right\nkey Left\n", {1991, 3, 5, 10, 0, 0}, 3, "sim:seed=1");
  ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
  EXPECT_EQ(rig.p().results.SelectedBeat, chosen + 1);
  EXPECT_FALSE(rig.p().menu.left);
  EXPECT_FALSE(rig.p().menu.right);
  EXPECT_EQ(rig.p().menu.current, 1);
}

TEST(MainMenu, TitleScreenAndStartState) {
  MenuRig rig(kSkipTitle);
  rig.p().StatusFlags = status::WriteProtected;
  ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
  EXPECT_EQ(rig.p().StatusFlags, status::NoUserSelected);
  // The name line " Name : **Nome Utente**": a title box 200 x 16 at (100, 1).
  EXPECT_EQ(rig.Pixel(100, 1), 15);
  EXPECT_EQ(rig.Pixel(299, 16), 15);
  EXPECT_NE(rig.Pixel(300, 16), 15);
  // The heart stays XOR-ed in colour 15 over the background 9: colour 6 on its first curve.
  EXPECT_EQ(rig.Pixel(251, 66), 15 ^ 9);
  // The prompt is cleared; the version line stands at (200, 29 x 12).
  EXPECT_EQ(rig.Pixel(200, 36 * 12 + 7), 9);
  bool versionDrawn = false;
  for (int x = 200; x < 480; ++x) versionDrawn = versionDrawn || rig.Pixel(x, 29 * 12 + 7) == 15;
  EXPECT_TRUE(versionDrawn);
}

TEST(QuitPrompt, AnswerADropsTheUserSelectionAndRestoresTheScreen) {
  // The same screen with the name line of a selected user, and as it must end up.
  auto screen = [](Program& p, std::string_view name) {
    DrawPanel(p.screen, 50, 10, 585, 467);
    ShowUserName(p.screen, name);
  };
  MenuRig expected("");
  screen(expected.p(), kNoUserName);

  MenuRig rig("key A\n");
  Program& p = rig.p();
  screen(p, "Rossi Mario");
  p.StatusFlags = 0;
  p.users.CurrentUserNumber = 3;
  p.users.UserName = "Rossi Mario";
  p.menu.escape = true;
  QuitAnswer answer = QuitAnswer::Quit;
  ASSERT_EQ(rig.Run([&](Program& q) { answer = AskQuit(q); }), MenuRig::End::Returned);
  EXPECT_EQ(answer, QuitAnswer::Stay);
  EXPECT_EQ(p.StatusFlags, status::NoUserSelected);
  EXPECT_EQ(p.users.CurrentUserNumber, 0);
  EXPECT_FALSE(p.menu.escape);
  EXPECT_TRUE(testing::SameArea(rig.host->screen(), expected.host->screen(), 0, 0, 639, 479));
}

TEST(QuitPrompt, AnUnsavedMeasurementIsNamedAndSurvivesAnswerA) {
  constexpr uint8_t kHeld = status::MeasurementValid | status::MeasurementUnsaved;
  // The script ends while the prompt waits: a line above the question says what S would lose.
  MenuRig rig("");
  rig.p().StatusFlags = kHeld;
  ASSERT_EQ(rig.Run([](Program& q) { AskQuit(q); }), MenuRig::End::ScriptEnded);
  EXPECT_TRUE(testing::MatchesGolden(rig.host->screen(), "frame", "quit-prompt-unsaved"));

  // "A" drops the user but not the measurement, which waits for the next user chosen.
  MenuRig a("key A\n");
  Program& p = a.p();
  p.StatusFlags = kHeld;
  p.users.CurrentUserNumber = 2;
  QuitAnswer answer = QuitAnswer::Quit;
  ASSERT_EQ(a.Run([&](Program& q) { answer = AskQuit(q); }), MenuRig::End::Returned);
  EXPECT_EQ(answer, QuitAnswer::Stay);
  EXPECT_EQ(p.StatusFlags, status::NoUserSelected | kHeld);
  EXPECT_EQ(p.users.CurrentUserNumber, 0);
}

TEST(QuitPrompt, ClosingTheWindowQuitsUnlessTheMeasurementIsUnsaved) {
  {
    MenuRig rig("");
    rig.frontend->closed = true;
    QuitAnswer answer = QuitAnswer::Stay;
    ASSERT_EQ(rig.Run([&](Program& p) { answer = AskQuit(p); }), MenuRig::End::Returned);
    EXPECT_EQ(answer, QuitAnswer::Quit);
  }
  for (const char* key : {"key n\n", "key s\n"}) {
    MenuRig rig(key);
    rig.frontend->closed = true;
    rig.p().StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
    QuitAnswer answer = QuitAnswer::Quit;
    ASSERT_EQ(rig.Run([&](Program& p) { answer = AskQuit(p); }), MenuRig::End::Returned);
    EXPECT_FALSE(rig.frontend->closed) << key;
    EXPECT_EQ(answer, std::string(key) == "key s\n" ? QuitAnswer::Quit : QuitAnswer::Stay) << key;
  }
}

TEST(MainMenu, ClosingTheWindowEndsTheProgram) {
  // A long wait: nothing but the close ends the run.
  MenuRig rig("wait 600000\n");
  rig.frontend->closed = true;
  EXPECT_EQ(RunMenu(rig), MenuRig::End::Returned);
}

TEST(MainMenu, ClosingTheWindowAnywhereEndsTheProgram) {
  // The window closes 2 s into the run, while the program waits in the named place.
  const char* places[] = {
      "",                    // the main menu
      "key F1\n",            // help
      "key m\n",             // the Misura menu
      "key u\nkey Enter\n",  // the user menu's first dialog
      "key s\n",             // Salva's message
      "key q\n",             // the quit prompt
  };
  for (const char* keys : places) {
    // Waits enough that the script never runs out: only the close can end the run.
    MenuRig rig(std::string(kSkipTitle) + keys + "wait 600000\nwait 600000\nwait 600000\n");
    rig.frontend->closeAtMicros = 2'000'000;
    EXPECT_EQ(RunMenu(rig), MenuRig::End::Returned) << keys;
  }
}

TEST(MainMenu, CtrlPPrintsWithTheConfiguredDriverAndBeepsOnFailure) {
  struct Case {
    uint8_t printer;
    bool offline;
    bool laserJet;
  };
  uint64_t beepsOk = 0;
  uint64_t beepsFailed = 0;
  for (const Case& c : {Case{4, false, true}, Case{2, false, false}, Case{0, false, false},
                        Case{0, true, false}, Case{4, true, true}}) {
    MenuRig rig(std::string(kSkipTitle) + "key Ctrl-P\n");
    rig.p().config.printer = c.printer;
    rig.printer->offline = c.offline;
    ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
    const std::string bytes(rig.printer->bytes.begin(), rig.printer->bytes.end());
    // An offline printer is noticed before the first byte.
    EXPECT_EQ(bytes.empty(), c.offline) << int(c.printer);
    if (!c.offline) {
      EXPECT_EQ(bytes.find("\x1b*t100R") != std::string::npos, c.laserJet) << int(c.printer);
    }
    (c.offline ? beepsFailed : beepsOk) = rig.host->beepCount();
    // The picture is still the main menu: printing draws nothing.
    EXPECT_EQ(HighlightedItem(rig), 0);
  }
  // The driver rings at the end of every job; a failed job gets one beep more.
  EXPECT_EQ(beepsFailed, beepsOk + 1);
  {
    // P without Ctrl prints nothing.
    MenuRig rig(std::string(kSkipTitle) + "key p\n");
    ASSERT_EQ(RunMenu(rig), MenuRig::End::ScriptEnded);
    EXPECT_TRUE(rig.printer->bytes.empty());
    EXPECT_EQ(rig.host->beepCount(), 0u);
  }
}

}  // namespace
}  // namespace tvx
