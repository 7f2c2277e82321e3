#pragma once
// The rewriting of USER.NME without a user: the remaining users keep their order and are
// renumbered without gaps, the bucket chains and the header are rebuilt in place. Nothing but the
// list is touched: every file of a user is named from the access code, so the remaining users
// still find theirs, and a user added again later with the same code finds the deleted one's.
#include <functional>
#include <string_view>

#include "platform/files.h"
#include "users/user_list.h"

namespace tvx::deluser {

struct DeletionPass {
  bool found = false;    // a record matched the code
  bool deleted = false;  // and the user confirmed its deletion
};

// Asked for every record whose code matches; true deletes it.
using ConfirmDeletionFn = std::function<bool(const UserEntry&)>;

// One pass over the list: the users whose code matches `code` and whom `confirm` approves are
// dropped. A list that cannot be opened is a pass in which nothing matched.
//
// The rewrite is never left half done: should `confirm` throw (the program is being ended), the
// user is kept, no further user is asked about, the rest of the list and the header are written
// and only then the exception goes on.
DeletionPass DeleteUserByCode(platform::FileSystem& fs, std::string_view code,
                              const ConfirmDeletionFn& confirm);

}  // namespace tvx::deluser
