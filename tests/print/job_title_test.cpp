// A print queue shows each job by the screen printed and the patient it is for.
#include "print/job_title.h"

#include <gtest/gtest.h>

#include "frame/startup.h"
#include "print/print_screen.h"
#include "program/handlers.h"
#include "tests/frame/menu_rig.h"

namespace tvx {
namespace {

TEST(PrintJobTitle, NamesTheScreenAndTheSelectedPatientsCode) {
  struct Case {
    uint8_t itemRunning;
    uint8_t flags;
    const char* code;
    const char* title;
  };
  const Case cases[] = {
      {FrameState::kNoItem, status::NoUserSelected, "ROSSI", "Tensiovex Menu"},
      {FrameState::kNoItem, status::MeasurementValid, "ROSSI", "Tensiovex Risultati ROSSI"},
      {0, 0, "rossi", "Tensiovex Utente rossi"},
      {1, status::NoUserSelected, "", "Tensiovex Misura"},
      {3, 0, "R2", "Tensiovex Trend R2"},
      {4, 0, "R-2 X", "Tensiovex Registra R2X"},  // only letters and digits from a damaged list
      {3, 0, "", "Tensiovex Trend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testing::MenuRig rig("");
    rig.p().frame.itemRunning = c.itemRunning;
    rig.p().StatusFlags = c.flags;
    rig.p().users.SelectedCode = c.code;
    PrintScreen(rig.p());
    ASSERT_EQ(rig.printer->titles.size(), 1u);
    EXPECT_EQ(rig.printer->titles[0], c.title);
  }
}

TEST(PrintJobTitle, FollowsTheItemThatRunsWhenCtrlPIsPressed) {
  // Ctrl-P in the main menu, then in Misura, then in the main menu again once Misura is left.
  testing::MenuRig rig("key Space\nkey Ctrl-P\nkey M\nkey Ctrl-P\nkey Esc\nkey Ctrl-P\n");
  EXPECT_EQ(rig.Run([](Program& p) { RunMainMenu(p); }), testing::MenuRig::End::ScriptEnded);
  EXPECT_EQ(rig.printer->titles,
            (std::vector<std::string>{"Tensiovex Menu", "Tensiovex Misura", "Tensiovex Menu"}));
}

}  // namespace
}  // namespace tvx
