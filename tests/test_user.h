#pragma once
// One user in a test's working folder, selected as the current user of a program.
#include <stdexcept>
#include <string>

#include "formats/user_list.h"
#include "program/program.h"
#include "users/users.h"

namespace tvx::testing {

inline void AddSelectedUser(Program& p, const std::string& name, const std::string& code) {
  platform::File list = OpenUserListFile(p.host.files(), 160, 50);
  UserListHeader header;
  header.SetCount(1);
  header.SetLastSelected(1);
  header.SetHead(CodeBucket(code), 1);
  header.SetRange(160, 50);
  if (!WriteHeader(list, header) || !WriteEntry(list, 1, MakeNewUserEntry(name, code))) {
    throw std::runtime_error("the test's user could not be written");
  }
  list.Close();
  p.users.CurrentUserNumber = 1;
  p.StatusFlags = 0;
}

// The host path of one of the current user's files: the stem, the dot and `extension`.
inline std::string UserFileHostPath(Program& p, const std::string& extension) {
  BuildUserPath(p);
  AppendStem(p);
  return *p.host.files().HostPath(p.CurrentPath + extension);
}

}  // namespace tvx::testing
