// The verdict on USER.NME. A lookup walks the chain of the code's bucket from its head among
// users 1 to the count and stops at the first matching code, so a user is reachable only through
// the chain of its own bucket, and only the first of two equal codes is ever found.
#include <algorithm>
#include <array>
#include <bitset>

#include "deluser/delete_user.h"
#include "formats/user_list.h"
#include "platform/text_screen.h"
#include "tools/check/folder_check.h"

namespace tvx::check {
namespace {

constexpr char kList[] = "USER.NME";

// The codes that share a bucket: digit d and the d-th letter.
std::string BucketName(uint8_t bucket) {
  std::string name(1, static_cast<char>('A' + bucket));
  if (bucket < 10) name += std::string("/") + static_cast<char>('0' + bucket);
  return name;
}

UserEntry EntryAt(std::span<const uint8_t> list, uint16_t n) {
  UserEntry e;
  const std::size_t start = std::size_t{n} * kUserRecordSize;
  if (start < list.size()) {
    std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(start),
                std::min(kUserRecordSize, list.size() - start), e.bytes.begin());
  }
  return e;
}

// No letter or digit in the code: no lookup can ever find the record, and no file is named by it.
bool Blank(const UserEntry& e) { return MakeFileStem(e.Code()).empty(); }
// A record that was counted but never written: nothing in it worth a place in the list.
bool NeverWritten(const UserEntry& e) {
  const std::string name = e.Name();
  return Blank(e) && name.find_first_not_of(std::string_view("\0 ", 2)) == std::string::npos;
}

std::string Who(uint16_t n, const UserEntry& e) {
  return "user " + std::to_string(n) + " " + Utf8(e.Code()) + " (" + Utf8(e.Name()) + ")";
}

}  // namespace

std::string Utf8(std::string_view cp437) { return platform::Cp437ToUtf8(cp437); }

ListVerdict CheckUserList(std::span<const uint8_t> list) {
  ListVerdict v;
  const auto add = [&](std::string code, std::string what) {
    v.findings.push_back({std::move(code), std::string(kList) + ": " + std::move(what)});
  };
  if (list.size() < kUserRecordSize) {
    add("FILE_SHORT",
        std::to_string(list.size()) + " bytes, shorter than its 80-byte header: it holds no user");
    // Made anew as measure makes a missing list.
    UserListHeader fresh;
    fresh.SetRange(kNewUserRangeUpper, kNewUserRangeLower);
    v.mended = std::vector<uint8_t>(fresh.bytes.begin(), fresh.bytes.end());
    v.changes.push_back(std::string(kList) + ": made anew without users, as tensiovex makes a missing list");
    return v;
  }
  UserListHeader header;
  header.bytes = EntryAt(list, 0).bytes;
  const uint16_t raw = header.RawCount();
  const auto whole =
      static_cast<uint16_t>(std::min<std::size_t>((list.size() / kUserRecordSize) - 1, MaxUsers));
  const uint16_t count = std::min({raw, MaxUsers, whole});
  bool mend = false;
  if (raw > MaxUsers) {
    add("LIST_COUNT", "counts " + std::to_string(raw) + " users, more than the 25 a list holds");
    mend = true;
  } else if (raw > whole) {
    add("LIST_COUNT", "counts " + std::to_string(raw) + " users, the file holds " + std::to_string(whole) +
                          " whole records");
    mend = true;
  }

  std::bitset<MaxUsers + 1> reached;
  uint16_t linkedPast = 0;  // the highest record past the count that a chain leads to
  for (uint8_t b = 0; b < kBucketCount; ++b) {
    std::bitset<MaxUsers + 1> walked;
    for (uint16_t n = header.Head(b); n != 0;) {
      if (n > count) {
        const bool user = n <= whole && !Blank(EntryAt(list, n)) && CodeBucket(EntryAt(list, n).Code()) == b;
        if (user && !walked[n]) {
          // Written and linked, never counted: the count is behind.
          linkedPast = std::max(linkedPast, n);
          walked[n] = true;
          n = EntryAt(list, n).Link();
          continue;
        }
        add("LIST_CHAIN", "the chain of the codes " + BucketName(b) + " leads to record " +
                              std::to_string(n) + ", past the last user (" + std::to_string(count) + ")");
        mend = true;
        break;
      }
      if (walked[n] || reached[n]) {
        add("LIST_CHAIN",
            "the chain of the codes " + BucketName(b) + " comes back to user " + std::to_string(n));
        mend = true;
        break;
      }
      walked[n] = true;
      const UserEntry e = EntryAt(list, n);
      if (CodeBucket(e.Code()) != b) {
        add("LIST_CHAIN", "the chain of the codes " + BucketName(b) + " holds " + Who(n, e) +
                              ", whose code belongs to the chain of " + BucketName(CodeBucket(e.Code())));
        mend = true;
      } else {
        reached[n] = true;
      }
      n = e.Link();
    }
  }

  uint16_t counted = count;
  if (linkedPast > count) {
    bool allUsers = true;
    for (uint16_t n = count + 1; n <= linkedPast; ++n) allUsers = allUsers && !Blank(EntryAt(list, n));
    add("LIST_COUNT", "counts " + std::to_string(raw) + " users, but a chain leads on to user " +
                          std::to_string(linkedPast) + (allUsers ? "" : " past records that hold no user"));
    if (allUsers) {
      counted = linkedPast;
      mend = true;
    }
  }

  bool dropping = false;
  for (uint16_t n = 1; n <= count; ++n) {
    const UserEntry e = EntryAt(list, n);
    if (Blank(e)) {
      add("USER_EMPTY", "record " + std::to_string(n) + " is counted as a user but holds no access code" +
                            (NeverWritten(e) ? " (never written)" : ""));
      if (NeverWritten(e)) {
        dropping = true;
        mend = true;
      }
      continue;
    }
    if (!reached[n]) {
      add("USER_UNREACHABLE", Who(n, e) + " cannot be found: the chain of the codes " +
                                  BucketName(CodeBucket(e.Code())) + " does not lead to it");
      mend = true;
    }
    for (uint16_t m = 1; m < n; ++m) {
      if (CodesMatch(e.Code(), EntryAt(list, m).Code())) {
        add("USER_DUPLICATE", Who(n, e) + " has the access code of user " + std::to_string(m) +
                                  ", which a lookup finds first (left as it is: the users must decide)");
        break;
      }
    }
  }
  if (!mend) return v;

  // The list as deluser rewrites it, from the counted records: each user at the end of its
  // bucket's chain in number order. What the header holds besides the heads and the count stays.
  std::vector<uint8_t> bounded(list.begin(), list.end());
  PutWord(bounded, user_layout::kCount, counted);
  std::vector<uint8_t> rebuilt = deluser::RebuildUserList(bounded, NeverWritten);
  UserListHeader fresh;
  fresh.bytes = EntryAt(rebuilt, 0).bytes;
  UserListHeader kept = header;
  for (uint8_t b = 0; b < kBucketCount; ++b) kept.SetHead(b, fresh.Head(b));
  kept.SetCount(fresh.RawCount());
  if (dropping || kept.LastSelected() > fresh.RawCount()) kept.SetLastSelected(fresh.LastSelected());
  std::copy(kept.bytes.begin(), kept.bytes.end(), rebuilt.begin());
  if (fresh.RawCount() != raw) {
    v.changes.push_back(
        std::string(kList) + ": user count " + std::to_string(raw) + " -> " +
        std::to_string(fresh.RawCount()) +
        (dropping ? " (records never written dropped, the users after them renumbered)" : ""));
  }
  v.changes.push_back(std::string(kList) + ": chains rebuilt, every user in the chain of its code");
  v.mended = std::move(rebuilt);
  return v;
}

}  // namespace tvx::check
