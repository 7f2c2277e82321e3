// tensiovex-setup: writes the display adapter, printer and serial port of tensiovex into Measure.cfg.
#include "formats/measure_config.h"
#include "platform/program_entry.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  tvx::platform::ProgramMain m{
      "tensiovex-setup",
      "tensiovex-setup: chooses the display adapter, printer and serial port of tensiovex (Measure.cfg)",
      tvx::platform::FrontendKind::Terminal, false, nullptr};
  m.newFolderConfig.assign(tvx::kNewDataFolderConfig.begin(), tvx::kNewDataFolderConfig.end());
  return tvx::platform::RunProgramMain(argc, argv, m,
                                       [](tvx::platform::Host& host) { return tvx::setup::RunSetup(host); });
}
