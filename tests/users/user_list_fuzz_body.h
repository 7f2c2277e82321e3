#pragma once
// One fuzz input as USER.NME: measure looks a code up (adding the user when it is not there) and
// pages through the list; deluser runs its deletion pass over the same list.
//
// The input is a confirmation byte (bit k answers the k-th "Confermi"), the access code up to a
// newline, and the bytes of USER.NME. An input without a newline after its first byte and among
// its first 11 is the list alone, looked up with the code "A1" and every deletion confirmed.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "deluser/delete_user.h"
#include "formats/user_list.h"
#include "tests/fuzz.h"
#include "users/users.h"

namespace tvx::testing {

struct UserListInput {
  uint8_t confirmations = 0xFF;
  std::string code = "A1";
  std::span<const uint8_t> list;
};

inline UserListInput SplitUserListInput(std::span<const uint8_t> bytes) {
  UserListInput in;
  in.list = bytes;
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 11));
  if (bytes.empty()) return in;
  const auto newline = std::find(bytes.begin() + 1, end, '\n');
  if (newline == end) return in;
  in.confirmations = bytes[0];
  const std::string code(bytes.begin() + 1, newline);
  // The program only ever looks up a code its entry dialog accepted.
  if (ValidateCode(code)) in.code = code;
  in.list = bytes.subspan(static_cast<size_t>(newline - bytes.begin()) + 1);
  return in;
}

// The users of the list as the program reads them: the header, then entries 1 to the count.
struct ListedUsers {
  UserListHeader header;
  std::vector<UserEntry> entries;
};

inline ListedUsers ReadListedUsers(platform::FileSystem& fs) {
  ListedUsers users;
  platform::File f = fs.Open(kUserListFileName, false);
  if (!f.ok()) return users;
  // A list the input has cut short reads as zeros where it ends, as the program reads it.
  (void)ReadHeader(f, users.header);
  for (uint16_t n = 1; n <= users.header.Count(); ++n) {
    UserEntry e;
    (void)ReadEntry(f, n, e);
    users.entries.push_back(e);
  }
  return users;
}

// Whether the code, looked up as measure looks it up, leads to a user.
inline bool FindsUser(platform::FileSystem& fs, const std::string& code) {
  platform::File f = fs.Open(kUserListFileName, false);
  UserListHeader h;
  (void)ReadHeader(f, h);  // as the program looks it up, short or not
  return FollowChain(f, h.Head(CodeBucket(code)), h.Count(), code).found != 0;
}

inline std::string LookUpAndList(const UserListInput& in) {
  FuzzProgram m;
  if (!m.Write(kUserListFileName, in.list)) return "USER.NME cannot be written";
  Program& p = m.p();
  m.Run([](Program& q) { OpenUserList(q); });
  // The name of a new user, confirmed; "N" at the directory question of the selection (the name
  // keys reach the directory question when the code is found: its "N" answers it).
  m.Type("Nuovo");
  m.Keys({keys::kEnter});
  m.Type("SN");
  FindOrAddResult result;
  m.Run([&](Program& q) { result = FindOrAddUser(q, in.code); });
  if (result.outcome == FindOrAddOutcome::Selected) {
    if (result.number == 0 || result.number > MaxUsers) return "a user selected beyond the list";
    if (p.users.CurrentUserNumber != result.number) return "the selected user is not the current one";
    if (!FindsUser(m.fs(), in.code)) return "a selected user cannot be found again by its code";
  }
  m.Keys({keys::kPgDn, keys::kDown, keys::kPgUp, keys::kUp, keys::kEsc, keys::kEsc});
  m.Run([](Program& q) { UserListScreen(q); });
  return {};
}

inline std::string DeleteFromList(const UserListInput& in) {
  FuzzProgram d;
  if (!d.Write(kUserListFileName, in.list)) return "USER.NME cannot be written";
  const ListedUsers before = ReadListedUsers(d.fs());
  int asked = 0;
  std::vector<bool> answers;
  std::string fault;
  const deluser::DeletionPass pass = deluser::DeleteUserByCode(d.fs(), in.code, [&](const UserEntry& e) {
    if (!CodesMatch(in.code, e.Code())) fault = "asked about a user whose code does not match";
    const bool yes = (in.confirmations >> (asked++ % 8)) & 1;
    answers.push_back(yes);
    return yes;
  });
  if (!fault.empty()) return fault;

  // Every user not deleted is kept, in order and byte for byte but for the link word.
  std::vector<UserEntry> kept;
  size_t answer = 0;
  for (UserEntry e : before.entries) {
    if (CodesMatch(in.code, e.Code()) && answer < answers.size() && answers[answer++]) continue;
    e.SetLink(0);
    kept.push_back(e);
  }
  const bool anyMatch = std::any_of(before.entries.begin(), before.entries.end(),
                                    [&](const UserEntry& e) { return CodesMatch(in.code, e.Code()); });
  if (pass.found != anyMatch) return "the pass reports a match it did not have";
  if (pass.deleted != (kept.size() < before.entries.size()))
    return "the pass reports a deletion it did not make";

  const ListedUsers after = ReadListedUsers(d.fs());
  if (after.header.RawCount() != kept.size()) return "the count after the pass is not the users kept";
  if (after.entries.size() != kept.size()) return "the list after the pass does not hold the users kept";
  for (size_t k = 0; k < kept.size(); ++k) {
    UserEntry e = after.entries[k];
    e.SetLink(0);
    if (e.bytes != kept[k].bytes) return "a kept user changed in the pass: " + std::to_string(k + 1);
    // Only a code the entry dialog could have taken can be typed to find the user.
    if (ValidateCode(kept[k].Code()) && !FindsUser(d.fs(), kept[k].Code()))
      return "a kept user cannot be found by its code";
  }
  return {};
}

inline std::string RunUserListOnBytes(std::span<const uint8_t> bytes) {
  const UserListInput in = SplitUserListInput(bytes);
  std::string fault = LookUpAndList(in);
  if (!fault.empty()) return "measure: " + fault;
  fault = DeleteFromList(in);
  if (!fault.empty()) return "deluser: " + fault;
  return {};
}

}  // namespace tvx::testing
