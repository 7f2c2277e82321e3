// tensiovex-deluser: removes users from the user list of tensiovex (USER.NME).
#include "formats/measure_config.h"
#include "deluser/deluser.h"
#include "platform/program_entry.h"

int main(int argc, char** argv) {
  tvx::platform::ProgramMain m{
      "tensiovex-deluser",
      "tensiovex-deluser: removes users, named by their access code, from the user list of tensiovex "
      "(USER.NME)",
      tvx::platform::FrontendKind::Terminal, false, nullptr};
  m.newFolderConfig.assign(tvx::kNewDataFolderConfig.begin(), tvx::kNewDataFolderConfig.end());
  return tvx::platform::RunProgramMain(
      argc, argv, m, [](tvx::platform::Host& host) { return tvx::deluser::RunDeluser(host); });
}
