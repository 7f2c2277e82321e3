#include "platform/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/host_options.h"
#include "platform/posix_io.h"

namespace tvx::platform {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Creates `name` in `folder` with `bytes` only when no such file exists: the bytes go to a
// temporary file first and are linked into place, so a stop half-way never leaves a short
// Measure.cfg or PATIENT.TAB, and a file that appeared meanwhile is kept. False with `error` on
// a failure; true with `made` false when the file was there.
bool CreateMissing(const std::string& folder, const std::string& name, const std::string& bytes, bool* made,
                   std::string* error) {
  *made = false;
  const std::string target = folder + "/" + name;
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = "cannot write in " + folder + ": " + std::strerror(errno);
    return false;
  }
  bool ok = posix::WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ok = ok && ::fchmod(fd, posix::NewFileMode()) == 0 && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    *error = "cannot write " + target + ": " + std::strerror(savedErrno);
    return false;
  }
  if (::link(temp.c_str(), target.c_str()) == 0) {
    *made = true;
  } else if (errno != EEXIST) {
    *error = "cannot create " + target + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  ::unlink(temp.c_str());
  posix::SyncFolder(folder);
  return true;
}

// The shipped clinical-table template, from the first folder that has it.
std::optional<std::string> ShippedTemplate(const std::vector<std::string>& folders, std::string* where) {
  for (const std::string& f : folders) {
    std::ifstream in(f + "/PATIENT.TAB", std::ios::binary);
    if (!in) continue;
    std::stringstream ss;
    ss << in.rdbuf();
    *where = f;
    return ss.str();
  }
  return std::nullopt;
}

// Measure.cfg and PATIENT.TAB in a folder that lacks them; the note lists what was made.
bool Furnish(const std::string& folder, const DataFolderPlaces& places, std::string* note,
             std::string* error) {
  FileSystem files(folder);
  bool made = false;
  std::string madeList;
  if (!files.Exists("Measure.cfg")) {
    // An empty file would stop the program at its start; a folder is never given one.
    if (places.newFolderConfig.empty()) {
      *error = "no Measure.cfg to give the data folder " + folder;
      return false;
    }
    if (!CreateMissing(folder, "Measure.cfg", places.newFolderConfig, &made, error)) return false;
    if (made) madeList += " Measure.cfg";
  }
  if (!files.Exists("PATIENT.TAB")) {
    std::string from;
    const auto tab = ShippedTemplate(places.shippedData, &from);
    if (!tab) {
      std::string looked;
      for (const std::string& f : places.shippedData) looked += " " + f;
      *note += "; no PATIENT.TAB to copy (looked in" + looked + ")";
    } else {
      if (!CreateMissing(folder, "PATIENT.TAB", *tab, &made, error)) return false;
      if (made) madeList += " PATIENT.TAB";
    }
  }
  if (!madeList.empty()) *note += "; new:" + madeList;
  return true;
}

}  // namespace

DataFolderPlaces HostDataFolderPlaces(const Settings& settings) {
  DataFolderPlaces p;
  p.clinicFolder = Env(kClinicFolderVariable);
  p.configuredFolder = settings.dataFolder;
  p.xdgDataHome = Env("XDG_DATA_HOME");
  p.home = Env("HOME");
  if (p.home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) p.home = pw->pw_dir;
  }
  p.shippedData.push_back(TVX_DATA_DIR);
  // A package unpacked under another prefix still finds its own share folder.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string beside = (self.parent_path().parent_path() / "share" / "tensiovex").string();
    if (beside != p.shippedData.front()) p.shippedData.push_back(beside);
  }
  return p;
}

std::optional<DataFolderChoice> ChooseDataFolder(const DataFolderPlaces& places, DataFolderUse use,
                                                 std::string* error) {
  if (FileSystem(places.currentFolder).Exists("Measure.cfg"))
    return DataFolderChoice{places.currentFolder, ""};

  DataFolderChoice choice;
  std::string clinic = places.clinicFolder;
  std::string from = std::string("$") + kClinicFolderVariable;
  if (clinic.empty()) {
    clinic = places.configuredFolder.value;
    from = places.configuredFolder.from;
  }
  if (!clinic.empty()) {
    // The clinic's folder is the administrator's to make, with the owner and the permissions
    // the workstations need; a mistyped name must not quietly become a new, empty folder.
    if (clinic[0] != '/') {
      *error = "the data folder " + clinic + " (from " + from + ") is not an absolute path";
      return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_directory(clinic, ec)) {
      *error = "the data folder " + clinic + " (from " + from + ") is not a folder";
      return std::nullopt;
    }
    choice.folder = clinic;
    choice.note = "data folder " + clinic + " (from " + from + ")";
  } else {
    // The XDG rule: a relative $XDG_DATA_HOME is ignored.
    std::string base = places.xdgDataHome;
    if (base.empty() || base[0] != '/') {
      if (places.home.empty() || places.home[0] != '/') {
        *error = "no home folder to keep the data in; give --workdir DIR";
        return std::nullopt;
      }
      base = places.home + "/.local/share";
    }
    choice.folder = base + "/tensiovex";
    choice.note = "data folder " + choice.folder;
    std::error_code ec;
    if (use == DataFolderUse::ReadOnly && !fs::is_directory(choice.folder, ec)) {
      *error = "no data folder " + choice.folder + " yet: start tensiovex first, or give --workdir DIR";
      return std::nullopt;
    }
    if (!fs::is_directory(choice.folder, ec)) {
      // Patients' data: readable by the user alone, and so is any folder above it made here,
      // as the XDG rules ask.
      fs::path made;
      for (const fs::path& part : fs::path(choice.folder)) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
          *error = "cannot make the data folder " + choice.folder + ": " + std::strerror(errno);
          return std::nullopt;
        }
      }
      if (!fs::is_directory(choice.folder, ec)) {
        *error = "the data folder " + choice.folder + " is not a folder";
        return std::nullopt;
      }
      choice.note += " (made)";
    }
  }
  if (use == DataFolderUse::Furnish && !Furnish(choice.folder, places, &choice.note, error))
    return std::nullopt;
  return choice;
}

std::optional<DataFolderChoice> ChooseHostDataFolder(DataFolderUse use, std::string* error) {
  // A tool takes no serial port and no printer: of those keys it checks only what the host can.
  const auto settings = ReadSettings(HostSettingsFiles(), SettingChecks{nullptr, CheckPrinterName}, error);
  if (!settings) return std::nullopt;
  return ChooseDataFolder(HostDataFolderPlaces(*settings), use, error);
}

}  // namespace tvx::platform
