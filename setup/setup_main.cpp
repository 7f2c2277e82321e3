// tensiovex-setup: writes the display adapter, printer and serial port of tensiovex into Measure.cfg.
#include "platform/program_entry.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const tvx::platform::ProgramMain m{
      "tensiovex-setup",
      "tensiovex-setup: chooses the display adapter, printer and serial port of tensiovex (Measure.cfg)",
      tvx::platform::FrontendKind::Terminal, false, nullptr};
  return tvx::platform::RunProgramMain(argc, argv, m,
                                       [](tvx::platform::Host& host) { return tvx::setup::RunSetup(host); });
}
