#pragma once
// The identity of a user list: a random UUID, made the first time the list's patients go to a
// record system and kept for ever in a small file of its own beside the list (".USER.NME.id"
// beside USER.NME). An access code names a patient only within one list; the identity says which
// list, so two lists that both hold ROSSI1 give two patients on a server, never one.
//
// The list itself is never touched: its bytes are those every other copy of the program reads.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tvx::fhir {

struct IdentityFailure {
  std::string message;
};

// The name of the identity file of the list named `listName`, in the list's folder.
std::string ListIdentityFileName(std::string_view listName);

// The identity of the list `listName` in `listFolder` (drive A: of it), as 36 lower-case
// characters. The first call makes it, under the list's own lock and in one crash-safe step
// that never takes the place of a file already there (FileSystem::CreateWhole), and no later
// call ever writes it again. A file that holds
// anything but an identity is damaged: that is an error, never a reason to make a new one, since
// a new identity would make every patient of the list a stranger to the servers. `shown` names
// the list in messages. Throws IdentityFailure.
std::string ListIdentity(platform::FileSystem& listFolder, std::string_view listName, std::string_view shown);

}  // namespace tvx::fhir
