#include "tools/fhir_list_identity.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tvx::fhir {

namespace {

using platform::FileSystem;

constexpr std::size_t kUuidLength = 36;

bool IsIdentity(std::string_view text) {
  if (text.size() != kUuidLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The file holds the identity and a line break, nothing else.
std::optional<std::string> Parse(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  if (text.size() != kUuidLength + 1 || text.back() != '\n') return std::nullopt;
  std::string id = text.substr(0, kUuidLength);
  if (!IsIdentity(id)) return std::nullopt;
  return id;
}

std::string NewIdentity() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw IdentityFailure{"the system gives no random numbers to make a list identity with"};
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

class IdentityFile {
 public:
  IdentityFile(FileSystem& fs, std::string_view listName)
      : fs_(fs), name_(ListIdentityFileName(listName)), host_(fs.HostPath(name_).value_or(name_)) {}

  // The identity, or nothing when there is no file yet.
  std::optional<std::string> Read() {
    if (!fs_.Exists(name_)) return std::nullopt;
    const auto bytes = fs_.ReadWhole(name_, 4096);
    if (!bytes) throw IdentityFailure{"cannot read the list identity " + host_};
    auto id = Parse(*bytes);
    if (!id) {
      throw IdentityFailure{"the list identity " + host_ +
                            " is damaged: restore it from a backup (a new one would make every patient "
                            "of the list a new patient on the record systems)"};
    }
    return id;
  }

  // Never over a file that is there: an identity, once made, is the list's for ever.
  void Make() {
    const std::string text = NewIdentity() + "\n";
    const auto made =
        fs_.CreateWhole(name_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (made == FileSystem::CreateResult::Failed) {
      throw IdentityFailure{"cannot make the list identity " + host_ + ": the folder cannot be written"};
    }
  }

  const std::string& name() const { return name_; }

 private:
  FileSystem& fs_;
  std::string name_;
  std::string host_;
};

}  // namespace

std::string ListIdentityFileName(std::string_view listName) {
  std::string upper;
  for (char c : listName) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return "." + upper + ".id";
}

std::string ListIdentity(FileSystem& listFolder, std::string_view listName, std::string_view shown) {
  IdentityFile file(listFolder, listName);
  if (auto id = file.Read()) return *id;
  // Made under the list's own lock, the one measure and deluser write the list under.
  const platform::FileLock lock = listFolder.Lock(listName, FileSystem::LockMode::Exclusive);
  if (lock.busy()) {
    throw IdentityFailure{"the user list " + std::string(shown) +
                          " is being written on another workstation: try again"};
  }
  if (auto id = file.Read()) return *id;
  file.Make();
  // Read back rather than taken from memory: without a lock service another workstation may
  // have made the file first, and the file is the identity.
  if (auto id = file.Read()) return *id;
  throw IdentityFailure{"the list identity " + file.name() + " vanished as it was made"};
}

}  // namespace tvx::fhir
