#pragma once
// USER.NME, the user list, and the rules every program that touches it shares (measure and
// deluser): the 80-byte records, the header with its 26 bucket heads, the split directory text,
// the access code and its comparison, the bucket of a code, the chains, the file stem derived
// from the code and the building of a user's file names.
//
// The file is a small hash table: the first letter or digit of an access code chooses one of 26
// buckets, and the users of a bucket are chained through the link word of their records.
// Record n lies at byte offset 80 * n; record 0 is the header, records 1 to the user count are
// the users in the order they were added. Words are 16-bit little-endian. Texts end with '&';
// what follows a terminator means nothing.
//
// Everything here is pure or works on an open platform::File; the dialogs and the program state
// live elsewhere (users/users.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/little_endian.h"
#include "platform/files.h"

namespace tvx {

inline constexpr char kUserListFileName[] = "USER.NME";

inline constexpr uint16_t MaxUsers = 25;
inline constexpr std::size_t kUserRecordSize = 80;
inline constexpr uint8_t kBucketCount = 26;
inline constexpr std::size_t kCodeLength = 9;        // characters of an access code
inline constexpr std::size_t kNameLength = 28;       // characters of a name
inline constexpr std::size_t kDirectoryLength = 26;  // characters of a directory text
inline constexpr uint16_t kNewUserRangeUpper = 160;
inline constexpr uint16_t kNewUserRangeLower = 50;
// The directory text a new user gets.
inline constexpr std::string_view kNewUserDirectory = "A:\\";

using RecordBytes = std::array<uint8_t, kUserRecordSize>;

// Byte offsets inside the records.
namespace user_layout {
// Header (record 0).
inline constexpr std::size_t kLastSelected = 0;
inline constexpr std::size_t kCount = 2;
inline constexpr std::size_t kHeads = 4;  // 26 words
inline constexpr std::size_t kReserved = 56;
inline constexpr std::size_t kReservedSize = 20;
// User entries (records 1 to the count).
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kNameField = 29;
inline constexpr std::size_t kDirectorySecond = 29;  // characters 17 to 27 of the directory text
inline constexpr std::size_t kDirectorySecondSize = 11;
inline constexpr std::size_t kCode = 42;
inline constexpr std::size_t kCodeField = 14;
inline constexpr std::size_t kLink = 56;
inline constexpr std::size_t kDirectoryFirst = 60;  // characters 1 to 16 of the directory text
inline constexpr std::size_t kDirectoryFirstSize = 16;
// Both kinds of record.
inline constexpr std::size_t kRangeUpper = 76;
inline constexpr std::size_t kRangeLower = 78;
}  // namespace user_layout

// Record 0. The bytes are kept whole, so a record read and written back keeps whatever the
// accessors do not touch.
struct UserListHeader {
  RecordBytes bytes{};

  uint16_t LastSelected() const { return GetWord(bytes, user_layout::kLastSelected); }
  void SetLastSelected(uint16_t n) { PutWord(bytes, user_layout::kLastSelected, n); }
  // The user count as stored, and the count the program works with: a list never holds more
  // than 25 users, nor more than the records its file holds, so a larger word can only come from
  // a damaged file. Count() bounds it by both, and every loop over the users with it.
  uint16_t RawCount() const { return GetWord(bytes, user_layout::kCount); }
  uint16_t Count() const;
  void SetCount(uint16_t n) { PutWord(bytes, user_layout::kCount, n); }
  uint16_t Head(uint8_t bucket) const;  // 0 = bucket empty
  void SetHead(uint8_t bucket, uint16_t n);
  uint16_t RangeUpper() const { return GetWord(bytes, user_layout::kRangeUpper); }
  uint16_t RangeLower() const { return GetWord(bytes, user_layout::kRangeLower); }
  void SetRange(uint16_t upper, uint16_t lower);

  // User records the file holds, a last one cut short included; set by ReadHeader.
  uint16_t heldRecords = MaxUsers;
};

// Records 1 to the count.
struct UserEntry {
  RecordBytes bytes{};

  // The name up to its '&' (at most 28 characters).
  std::string Name() const;
  // Stores up to 28 characters and the '&'; the rest of the field is zeroed.
  void SetName(std::string_view name);
  // The access code up to its '&', as typed (case kept); at most 13 characters even in a
  // damaged record, since the field is 14 bytes.
  std::string Code() const;
  void SetCode(std::string_view code);  // up to 9 characters and the '&'
  uint16_t Link() const { return GetWord(bytes, user_layout::kLink); }
  void SetLink(uint16_t n) { PutWord(bytes, user_layout::kLink, n); }
  // The directory text: the 16 bytes at offset 60 followed by the 11 at offset 29, up to its
  // '&' (at most 26 characters).
  std::string DirectoryText() const;
  // The 27 bytes of the directory text exactly as the two pieces hold them.
  std::array<uint8_t, 27> DirectoryBytes() const;
  // Stores up to 26 characters and the '&' across the two pieces; the rest is zeroed.
  void SetDirectoryText(std::string_view text);
  uint16_t RangeUpper() const { return GetWord(bytes, user_layout::kRangeUpper); }
  uint16_t RangeLower() const { return GetWord(bytes, user_layout::kRangeLower); }
  void SetRange(uint16_t upper, uint16_t lower);
};

// A new user as FindOrAddUser builds it: the name and code as typed, link 0, directory "A:\",
// range 160 / 50.
UserEntry MakeNewUserEntry(std::string_view name, std::string_view code);

// ---- Codes ----

// Only the ASCII letters and digits count: the DOS program knew no other.
constexpr bool IsCodeSymbol(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An entered text may be an access code when it holds 1 to 9 characters, each a letter or a
// digit. (The editor never lets more than nine through; the bound keeps the field's layout.)
bool ValidateCode(std::string_view code);

// Entered and stored code are equal when, skipping every character that is not a letter or a
// digit, their letters and digits agree without regard to case and both end together. A text
// ends at its '&' or at the end of the view.
bool CodesMatch(std::string_view entered, std::string_view stored);

// The bucket of a code: its first letter or digit; digit d gives d, a letter its place in the
// alphabet (A = 0 ... Z = 25), so 0-9 share buckets with A-J. A code without any letter or digit
// (never accepted by ValidateCode) falls in bucket 0.
uint8_t CodeBucket(std::string_view code);

// The base of every file name of a user, derived from the stored code: up to 9 characters, each
// a digit or an upper-case letter. See user_list.cpp for the substitution, which can never change.
std::string MakeFileStem(std::string_view code);

// ---- File names ----

// The directory part of a user's file names from the entry's directory text: cut at the first
// '&', blank or NUL, ":" added to a bare drive letter, "\" added unless it ends in ':' or '\'.
std::string UserDirectoryPart(const UserEntry& entry);
// Appends up to 8 stem characters and the dot; a ninth stem character follows the dot as the
// first character of the extension. The caller appends the rest of the extension.
void AppendStemTo(std::string& path, std::string_view stem);
// Two base-36 digits of a measurement number: 1 -> "01", 36 -> "10", 1280 -> "ZK".
std::string Base36Extension(uint16_t number);

// ---- The file ----

// Reads record n. Bytes the file does not hold read as zeros (a short file is a damaged file,
// never a crash); false when not all 80 bytes were there.
[[nodiscard]] bool ReadRecord(platform::File& f, uint16_t n, RecordBytes& out);
[[nodiscard]] bool WriteRecord(platform::File& f, uint16_t n, const RecordBytes& record);
[[nodiscard]] bool ReadHeader(platform::File& f, UserListHeader& header);
[[nodiscard]] bool WriteHeader(platform::File& f, const UserListHeader& header);
// Writes only the header's first two words (most recent user, user count).
[[nodiscard]] bool WriteHeaderWords(platform::File& f, uint16_t lastSelected, uint16_t count);
[[nodiscard]] bool ReadEntry(platform::File& f, uint16_t n, UserEntry& entry);
[[nodiscard]] bool WriteEntry(platform::File& f, uint16_t n, const UserEntry& entry);

// Where a walk along a bucket chain ended.
struct ChainWalk {
  uint16_t found = 0;  // number of the entry whose code matched, 0 = none
  uint16_t last = 0;   // number of the last entry read (the predecessor of a new user), 0 = none
  UserEntry foundEntry;
  UserEntry lastEntry;
  // An entry of the chain could not be read (it is `last`, read as zeros): the walk may not be
  // used for a change, which would write those zeros back as the predecessor of a new user.
  bool readFailed = false;
};

// Follows the chain from `head` among users 1 to `count` and stops at the first entry whose code
// matches `code` (an empty code matches none). The walk ends at a link of 0; a link or head
// beyond `count`, or one that leads back to an entry already read, is a damaged chain and is
// taken as its end, so the walk reads at most `count` (at most 25) entries. A read that fails ends
// the walk too, and sets readFailed.
ChainWalk FollowChain(platform::File& f, uint16_t head, uint16_t count, std::string_view code);

}  // namespace tvx
