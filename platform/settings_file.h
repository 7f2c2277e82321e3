#pragma once
// The settings files: the system's (PREFIX/etc/tensiovex.conf) and the account's
// ($XDG_CONFIG_HOME/tensiovex/tensiovex.conf). Lines "key = value" with the keys data-folder,
// com1, com2 and lpt1; the values are those of --workdir's data folder and of the options
// --com1, --com2 and --lpt1. The account's file overrides the system's; an option overrides both.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tvx::platform {

// One value and the file that gave it; empty when no file did.
struct Setting {
  std::string value;
  std::string from;  // "FILE, line N"
  bool given() const { return !from.empty(); }
};

struct Settings {
  Setting dataFolder;
  Setting com1;
  Setting com2;
  Setting lpt1;
};

// The two files, the system's first; an account without a home has no file of its own.
struct SettingsFiles {
  std::string system;
  std::string account;
};

SettingsFiles HostSettingsFiles();

// Checks a value as its option checks it; false with the reason. A program that does not use a
// key passes no check for it, and takes any value.
using SettingCheck = std::function<bool(const std::string& value, std::string* why)>;
struct SettingChecks {
  SettingCheck port;     // com1, com2
  SettingCheck printer;  // lpt1
};

// One line of a file into `settings`, its values marked as coming `from` it ("#" starts a
// comment anywhere; a blank line says nothing). False with what is wrong with the line; a key
// that `settings` holds already from the same file is wrong too.
bool ParseSettingsLine(std::string_view line, const std::string& from, const SettingChecks& checks,
                       Settings* settings, std::string* what);

// Both files, in order, a later file's values over an earlier's; a missing file says nothing.
// Nothing, with `error` naming the file, the line and the fault, when a file cannot be read or
// holds a line that is wrong.
std::optional<Settings> ReadSettings(const SettingsFiles& files, const SettingChecks& checks,
                                     std::string* error);

}  // namespace tvx::platform
