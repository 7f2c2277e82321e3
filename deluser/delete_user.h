#pragma once
// The rewriting of USER.NME without a user: the remaining users keep their order and are
// renumbered without gaps, the bucket chains and the header are rebuilt. Nothing but the list is
// touched: every file of a user is named from the access code, so the remaining users still find
// theirs, and a user added again later with the same code finds the deleted one's.
//
// Every question is asked before anything is written; the new list is then built in memory from
// the list as it is under its lock and written in one crash-safe step. A stop at any point
// leaves the old list or the new one, never a list in between.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/user_list.h"
#include "platform/files.h"

namespace tvx::deluser {

struct DeletionPass {
  bool found = false;        // a record matched the code
  bool deleted = false;      // and the user confirmed its deletion, and the new list is written
  bool busy = false;         // another workstation held the list: nothing was changed
  bool writeFailed = false;  // the new list could not be written: the old one is as it was
  // The new list is in place, but the disk reported an error at its flush.
  bool notFlushed = false;
};

// Asked for every record whose code matches; true deletes it.
using ConfirmDeletionFn = std::function<bool(const UserEntry&)>;

// One pass over the list: the users whose code matches `code` and whom `confirm` approves are
// dropped. A list that cannot be opened is a pass in which nothing matched. Should `confirm`
// throw (the program is being ended), the exception goes on and the list is left as it was.
DeletionPass DeleteUserByCode(platform::FileSystem& fs, std::string_view code,
                              const ConfirmDeletionFn& confirm);

// The bytes of a list rebuilt without the records for which `drop` is true, exactly as a pass
// that rewrote the list record by record in place would leave them: the kept records renumbered
// from 1 with their links rebuilt (each new user at the end of its bucket's chain), a header of
// zeros with the new heads and the new count as both of its first two words, and every byte
// beyond the new records as it was. The count is bounded as UserListHeader::Count() bounds it,
// and a record the bytes do not hold at all is no user.
std::vector<uint8_t> RebuildUserList(std::span<const uint8_t> list,
                                     const std::function<bool(const UserEntry&)>& drop);

}  // namespace tvx::deluser
