#pragma once
// The common program rig for the user and storage tests, with helpers to lay out a user list and
// read files back byte by byte.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/user_list.h"
#include "store/patient_files.h"
#include "platform/host.h"
#include "platform/memory_printer.h"
#include "program/program.h"
#include "tests/test_host.h"

namespace tvx::testing {

// USER.NME holding users with these codes, named "Paziente CODE", added in this order.
inline void WriteUserList(platform::FileSystem& fs, const std::vector<std::string>& codes,
                          uint16_t lastSelected) {
  platform::File f = store::OpenUserListFile(fs, 160, 50);
  UserListHeader h;
  std::vector<UserEntry> entries;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto n = static_cast<uint16_t>(i + 1);
    entries.push_back(MakeNewUserEntry("Paziente " + codes[i], codes[i]));
    const uint8_t b = CodeBucket(codes[i]);
    if (h.Head(b) == 0) {
      h.SetHead(b, n);
    } else {
      uint16_t k = h.Head(b);
      while (entries[k - 1].Link() != 0) k = entries[k - 1].Link();
      entries[k - 1].SetLink(n);
    }
  }
  h.SetCount(static_cast<uint16_t>(codes.size()));
  h.SetLastSelected(lastSelected);
  h.SetRange(160, 50);
  bool written = WriteHeader(f, h);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    written = WriteEntry(f, static_cast<uint16_t>(i + 1), entries[i]) && written;
  }
  if (!written) throw std::runtime_error("the test's user list could not be written");
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct UsersRig : ProgramRig {
  explicit UsersRig(const std::string& script = "", platform::DateTime start = {1991, 3, 5, 10, 0, 0})
      : ProgramRig(HostOptions(script, start)) {}

  std::filesystem::path path(const std::string& relative) const { return folder.path() / relative; }
  std::vector<uint8_t> list() const { return ReadBytes(path("USER.NME")); }

  // Writes USER.NME holding users with these codes, added in this order with correct chains.
  void WriteUsers(const std::vector<std::string>& codes, uint16_t lastSelected = 0) {
    WriteUserList(fs(), codes, lastSelected);
  }

  // Makes user n the selected one, as a selection from the list leaves the program.
  void Select(uint16_t n, uint16_t count) {
    program->users.CurrentUserNumber = n;
    program->users.UserCount = count;
    program->StatusFlags = 0;
  }
};

}  // namespace tvx::testing
