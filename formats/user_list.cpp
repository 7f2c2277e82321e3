#include "formats/user_list.h"

#include <algorithm>
#include <bitset>

namespace tvx {
namespace {

using namespace user_layout;

constexpr uint8_t kEnd = '&';

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Index of a symbol among 0-9, A-Z (either case); -1 for anything else.
constexpr int SymbolIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = UpperAscii(c);
  if (u >= 'A' && u <= 'Z') return 10 + (u - 'A');
  return -1;
}

constexpr std::string_view kSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The substitution of the file stems: symbol kSymbols[i] becomes kStemSymbols[i]. It decides the
// name of every measurement file, trend index and clinical table ever written, so it can never
// change: a changed table would leave every stored file of every user behind, unfound.
// (It is symbol i -> symbol (5 i + 7) mod 36, written out.)
constexpr std::string_view kStemSymbols = "7CHMRW16BGLQV05AFKPUZ49EJOTY38DINSX2";

constexpr bool IsPermutation(std::string_view table) {
  if (table.size() != kSymbols.size()) return false;
  for (char c : kSymbols) {
    if (std::count(table.begin(), table.end(), c) != 1) return false;
  }
  return true;
}
static_assert(IsPermutation(kStemSymbols), "the stem substitution must be one-to-one");

// The text of a field: up to its '&' or the end of the field, at most `limit` characters.
std::string FieldText(const uint8_t* field, std::size_t size, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < size && text.size() < limit && field[i] != kEnd; ++i) {
    text.push_back(static_cast<char>(field[i]));
  }
  return text;
}

void PutFieldText(uint8_t* field, std::size_t size, std::string_view text, std::size_t limit) {
  std::fill(field, field + size, uint8_t{0});
  const std::size_t n = std::min({text.size(), limit, size - 1});
  std::copy_n(text.begin(), n, field);
  field[n] = kEnd;
}

// The end of a code text: its '&' or the end of the view.
std::string_view UpToEnd(std::string_view text) {
  const std::size_t end = text.find('&');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

// ---- Header ----

uint16_t UserListHeader::Count() const { return std::min({RawCount(), MaxUsers, heldRecords}); }

uint16_t UserListHeader::Head(uint8_t bucket) const {
  return bucket < kBucketCount ? GetWord(bytes, kHeads + std::size_t{2} * bucket) : 0;
}

void UserListHeader::SetHead(uint8_t bucket, uint16_t n) {
  if (bucket < kBucketCount) PutWord(bytes, kHeads + std::size_t{2} * bucket, n);
}

void UserListHeader::SetRange(uint16_t upper, uint16_t lower) {
  PutWord(bytes, kRangeUpper, upper);
  PutWord(bytes, kRangeLower, lower);
}

// ---- Entry ----

std::string UserEntry::Name() const { return FieldText(bytes.data() + kName, kNameField, kNameLength); }

void UserEntry::SetName(std::string_view name) {
  PutFieldText(bytes.data() + kName, kNameField, name, kNameLength);
}

std::string UserEntry::Code() const { return FieldText(bytes.data() + kCode, kCodeField, kCodeField - 1); }

void UserEntry::SetCode(std::string_view code) {
  PutFieldText(bytes.data() + kCode, kCodeField, code, kCodeLength);
}

std::array<uint8_t, 27> UserEntry::DirectoryBytes() const {
  std::array<uint8_t, 27> text{};
  std::copy_n(bytes.begin() + kDirectoryFirst, kDirectoryFirstSize, text.begin());
  std::copy_n(bytes.begin() + kDirectorySecond, kDirectorySecondSize, text.begin() + kDirectoryFirstSize);
  return text;
}

std::string UserEntry::DirectoryText() const {
  const std::array<uint8_t, 27> text = DirectoryBytes();
  return FieldText(text.data(), text.size(), kDirectoryLength);
}

void UserEntry::SetDirectoryText(std::string_view directory) {
  std::array<uint8_t, 27> text{};
  PutFieldText(text.data(), text.size(), directory, kDirectoryLength);
  std::copy_n(text.begin(), kDirectoryFirstSize, bytes.begin() + kDirectoryFirst);
  std::copy_n(text.begin() + kDirectoryFirstSize, kDirectorySecondSize, bytes.begin() + kDirectorySecond);
}

void UserEntry::SetRange(uint16_t upper, uint16_t lower) {
  PutWord(bytes, kRangeUpper, upper);
  PutWord(bytes, kRangeLower, lower);
}

UserEntry MakeNewUserEntry(std::string_view name, std::string_view code) {
  UserEntry e;
  e.SetName(name);
  e.SetCode(code);
  e.SetLink(0);
  e.SetDirectoryText(kNewUserDirectory);
  e.SetRange(kNewUserRangeUpper, kNewUserRangeLower);
  return e;
}

// ---- Codes ----

bool ValidateCode(std::string_view code) {
  return !code.empty() && code.size() <= kCodeLength && std::all_of(code.begin(), code.end(), IsCodeSymbol);
}

bool CodesMatch(std::string_view entered, std::string_view stored) {
  entered = UpToEnd(entered);
  stored = UpToEnd(stored);
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < entered.size() && !IsCodeSymbol(entered[i])) ++i;
    while (j < stored.size() && !IsCodeSymbol(stored[j])) ++j;
    const bool enteredEnded = i == entered.size();
    const bool storedEnded = j == stored.size();
    if (enteredEnded || storedEnded) return enteredEnded && storedEnded;
    if (UpperAscii(entered[i]) != UpperAscii(stored[j])) return false;
    ++i;
    ++j;
  }
}

uint8_t CodeBucket(std::string_view code) {
  for (char c : UpToEnd(code)) {
    const int index = SymbolIndex(c);
    if (index < 0) continue;
    // Digits keep their value; letters count from A = 0, so 0-9 and A-J share ten buckets.
    return static_cast<uint8_t>(index < 10 ? index : index - 10);
  }
  return 0;
}

std::string MakeFileStem(std::string_view code) {
  // A stored code holds only letters and digits; anything else in a damaged record is left out
  // (as CodesMatch skips it), so no stored byte can ever put a separator into a file name.
  std::string stem;
  for (char c : UpToEnd(code)) {
    if (stem.size() == kCodeLength) break;
    const int index = SymbolIndex(c);
    if (index >= 0) stem.push_back(kStemSymbols[static_cast<std::size_t>(index)]);
  }
  return stem;
}

// ---- File names ----

std::string UserDirectoryPart(const UserEntry& entry) {
  const std::array<uint8_t, 27> text = entry.DirectoryBytes();
  std::string dir;
  for (uint8_t c : text) {
    // A NUL ends a path for the DOS file services as well: no name ever carries one.
    if (c == kEnd || c == ' ' || c == 0) break;
    dir.push_back(static_cast<char>(c));
  }
  if (dir.size() > kDirectoryLength) dir.resize(kDirectoryLength);
  if (dir.size() < 2) dir.push_back(':');
  if (dir.back() != ':' && dir.back() != '\\') dir.push_back('\\');
  return dir;
}

void AppendStemTo(std::string& path, std::string_view stem) {
  path.append(stem.substr(0, 8));
  path.push_back('.');
  if (stem.size() > 8) path.push_back(stem[8]);
}

std::string Base36Extension(uint16_t number) {
  const std::size_t high = (number / 36u) % 36u;
  return {kSymbols[high], kSymbols[number % 36u]};
}

// ---- The file ----

bool ReadRecord(platform::File& f, uint16_t n, RecordBytes& out) {
  out.fill(0);
  if (!f.Seek(static_cast<uint32_t>(n) * kUserRecordSize)) return false;
  return f.Read(out.data(), kUserRecordSize) == static_cast<int32_t>(kUserRecordSize);
}

bool WriteRecord(platform::File& f, uint16_t n, const RecordBytes& record) {
  if (!f.Seek(static_cast<uint32_t>(n) * kUserRecordSize)) return false;
  return f.Write(record.data(), kUserRecordSize) == static_cast<int32_t>(kUserRecordSize);
}

bool ReadHeader(platform::File& f, UserListHeader& header) {
  const bool whole = ReadRecord(f, 0, header.bytes);
  const int64_t size = f.Size();
  const int64_t held =
      size > static_cast<int64_t>(kUserRecordSize) ? (size - 1) / static_cast<int64_t>(kUserRecordSize) : 0;
  header.heldRecords = static_cast<uint16_t>(std::min<int64_t>(held, MaxUsers));
  return whole;
}
bool WriteHeader(platform::File& f, const UserListHeader& header) { return WriteRecord(f, 0, header.bytes); }

bool WriteHeaderWords(platform::File& f, uint16_t lastSelected, uint16_t count) {
  uint8_t words[4] = {static_cast<uint8_t>(lastSelected & 0xFF), static_cast<uint8_t>(lastSelected >> 8),
                      static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
  return f.Seek(0) && f.Write(words, 4) == 4;
}

bool ReadEntry(platform::File& f, uint16_t n, UserEntry& entry) { return ReadRecord(f, n, entry.bytes); }
bool WriteEntry(platform::File& f, uint16_t n, const UserEntry& entry) {
  return WriteRecord(f, n, entry.bytes);
}

ChainWalk FollowChain(platform::File& f, uint16_t head, uint16_t count, std::string_view code) {
  ChainWalk walk;
  count = std::min(count, MaxUsers);
  std::bitset<MaxUsers + 1> seen;
  const bool anyCode = !UpToEnd(code).empty();
  for (uint16_t n = head; n != 0 && n <= count && !seen[n];) {
    seen[n] = true;
    UserEntry entry;
    // An entry that cannot be read is zeros: no code matches it and its link of 0 ends the walk.
    if (!ReadEntry(f, n, entry)) walk.readFailed = true;
    if (anyCode && CodesMatch(code, entry.Code())) {
      walk.found = n;
      walk.foundEntry = entry;
      return walk;
    }
    walk.last = n;
    walk.lastEntry = entry;
    n = entry.Link();
  }
  return walk;
}

}  // namespace tvx
