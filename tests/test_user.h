#pragma once
// One user in a test's working folder, selected as the current user of a program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/user_list.h"
#include "program/program.h"
#include "users/users.h"

namespace tvx::testing {

struct ListedUser {
  std::string name;
  std::string code;
  std::string directory = "A:\\";
};

// The bytes of a list as measure builds it by adding the users one after another: each new user
// goes to the end of its bucket's chain and becomes the most recently selected one.
inline std::vector<uint8_t> UserListBytes(const std::vector<ListedUser>& users, uint16_t lastSelected) {
  std::vector<uint8_t> bytes((users.size() + 1) * kUserRecordSize, 0);
  UserListHeader header;
  std::vector<UserEntry> entries;
  for (size_t i = 0; i < users.size(); ++i) {
    const uint16_t n = static_cast<uint16_t>(i + 1);
    UserEntry e = MakeNewUserEntry(users[i].name, users[i].code);
    e.SetDirectoryText(users[i].directory);
    const uint8_t b = CodeBucket(users[i].code);
    if (header.Head(b) == 0) {
      header.SetHead(b, n);
    } else {
      uint16_t last = header.Head(b);
      while (entries[last - 1].Link() != 0) last = entries[last - 1].Link();
      entries[last - 1].SetLink(n);
    }
    entries.push_back(e);
  }
  header.SetLastSelected(lastSelected);
  header.SetCount(static_cast<uint16_t>(users.size()));
  std::copy(header.bytes.begin(), header.bytes.end(), bytes.begin());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::copy(entries[i].bytes.begin(), entries[i].bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * kUserRecordSize));
  }
  return bytes;
}

inline void AddSelectedUser(Program& p, const std::string& name, const std::string& code) {
  platform::File list = store::OpenUserListFile(p.host.files(), 160, 50);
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
