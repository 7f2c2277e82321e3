#pragma once
// The names a folder holds, for the tools that look over a whole data folder: a folder check must
// see the files no index names (a measurement the index lost, a temporary a write left behind),
// which no lookup by name can find.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace tvx::platform {

struct FolderEntry {
  std::string name;  // exactly as the folder holds it
  bool regular = false;
};

// The entries of a DOS folder ("A:\", "C:\DATI\"), "." and ".." left out, in no particular
// order; nothing when its drive is not mapped or the folder cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const FileSystem& fs, std::string_view dosFolder);

// When a file was last written, in local time as the DOS program's clock kept it.
std::optional<DateTime> ModifiedAt(const FileSystem& fs, std::string_view dosPath);

}  // namespace tvx::platform
