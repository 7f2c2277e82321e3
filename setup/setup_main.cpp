// setup: writes the display adapter, printer and serial port of measure into Measure.cfg.
#include "platform/program_entry.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const tvx::platform::ProgramMain m{
      "setup", "setup: chooses the display adapter, printer and serial port of measure (Measure.cfg)",
      tvx::platform::FrontendKind::Terminal, false, nullptr};
  return tvx::platform::RunProgramMain(argc, argv, m,
                                       [](tvx::platform::Host& host) { return tvx::setup::RunSetup(host); });
}
