// Stand-ins until this subsystem's work lands.
#include "frame/handlers.h"

namespace tvx {

void OpenUserList(Program&) {}
void RunUserMenu(Program&) {}
void RunSave(Program&) {}
void RunRegistra(Program&) {}
void SaveUserRange(Program&) {}
void ShowUserName(Program&) {}
void ResetUserSelection(Program& p) { p.StatusFlags = status::NoUserSelected; }

}  // namespace tvx
