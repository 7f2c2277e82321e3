// Stand-in until the real back end lands.
#include "platform/host_options.h"

namespace tvx::platform {

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string* error) {
  *error = "the terminal front end is not built yet";
  return nullptr;
}

}  // namespace tvx::platform
