/*
 * Finds the two settings files, parses them line by line and merges them into one Settings.
 * HostSettingsFiles builds the paths; ReadSettings sends each non-empty one through ReadFile,
 * which hands its lines to ParseSettingsLine. A table of keys drives both the parsing and the
 * merging, so the two agree on which fields exist. The first bad line or unreadable file ends the
 * whole read with a message.
 */
#include "platform/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tvx::platform {
namespace {

// The result is a view into the caller's text. Stripping \r lets files with CRLF line ends parse
// alike.
std::string_view Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

struct Key {
  const char* name;
  Setting Settings::*field;
  SettingCheck SettingChecks::*check;  // null: checked here
};

constexpr Key kKeys[] = {
    {"data-folder", &Settings::dataFolder, nullptr},
    {"com1", &Settings::com1, &SettingChecks::port},
    {"com2", &Settings::com2, &SettingChecks::port},
    {"lpt1", &Settings::lpt1, &SettingChecks::printer},
};

// Shown in error messages only; it is kept by hand, so a key added to kKeys has to be added here
// too.
constexpr char kKeyList[] = "data-folder, com1, com2, lpt1";

// A file that is missing says nothing; one that is there and cannot be read is an error rather
// than a reason to store patients' data, or to listen for the unit, somewhere the administrator
// did not mean.
bool ReadFile(const std::string& path, const SettingChecks& checks, Settings* settings, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // stat follows links, so a link to a regular file passes; a directory or a FIFO is refused
  // before the open.
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot read " + path + ": not a file";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string what;
    std::string from = path;
    from += ", line ";
    from += std::to_string(number);
    if (!ParseSettingsLine(line, from, checks, settings, &what)) {
      *error = std::move(from);
      *error += ": ";
      *error += what;
      return false;
    }
  }
  // getline stops the loop at the end of the file and at a read error alike; bad() tells the error
  // apart.
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace

SettingsFiles HostSettingsFiles() {
  SettingsFiles files;
  files.system = std::string(TVX_SYSCONF_DIR) + "/tensiovex.conf";
  // The XDG rule: a relative $XDG_CONFIG_HOME is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = xdg != nullptr && xdg[0] == '/' ? xdg : "";
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    if (h.empty()) {
      // The password database is asked only when HOME is unset or empty; a relative HOME leaves
      // the account path empty.
      if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) h = pw->pw_dir;
    }
    if (!h.empty() && h[0] == '/') base = h + "/.config";
  }
  if (!base.empty()) files.account = base + "/tensiovex/tensiovex.conf";
  return files;
}

bool ParseSettingsLine(std::string_view line, const std::string& from, const SettingChecks& checks,
                       Settings* settings, std::string* what) {
  // Without a '#', find gives npos and substr keeps the whole line. A value can therefore never
  // contain '#'.
  const std::string_view text = Trim(line.substr(0, line.find('#')));
  if (text.empty()) return true;
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    *what = "expected KEY = VALUE (keys: " + std::string(kKeyList) + ")";
    return false;
  }
  const std::string key(Trim(text.substr(0, eq)));
  const std::string value(Trim(text.substr(eq + 1)));
  for (const Key& k : kKeys) {
    if (key != k.name) continue;
    Setting& setting = settings->*k.field;
    if (setting.given()) {
      *what = key + " is given twice (first on " + setting.from.substr(setting.from.rfind("line ")) + ")";
      return false;
    }
    if (value.empty()) {
      *what = key + " wants a value";
      return false;
    }
    std::string why;
    if (k.check == nullptr) {
      // The clinic's folder is named once for every workstation and every working folder.
      if (value[0] != '/') {
        *what = "data-folder wants an absolute path, not " + value;
        return false;
      }
    } else if (const SettingCheck& check = checks.*k.check; check && !check(value, &why)) {
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation): built once, as the loop ends
      *what = key + " = " + value + ": " + why;
      return false;
    }
    // Stored only after every check has passed, so a rejected line leaves the setting as it was.
    setting = Setting{value, from};
    return true;
  }
  *what = "unknown key '" + key + "' (keys: " + kKeyList + ")";
  return false;
}

std::optional<Settings> ReadSettings(const SettingsFiles& files, const SettingChecks& checks,
                                     std::string* error) {
  Settings merged;
  for (const std::string* path : {&files.system, &files.account}) {
    if (path->empty()) continue;
    // A fresh Settings for each file keeps the duplicate check within that file; the same key in
    // both is an override.
    Settings one;
    if (!ReadFile(*path, checks, &one, error)) return std::nullopt;
    for (const Key& k : kKeys) {
      if ((one.*k.field).given()) merged.*k.field = one.*k.field;
    }
  }
  return merged;
}

}  // namespace tvx::platform
