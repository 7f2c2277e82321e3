#pragma once
// The working folder of a program started without --workdir, for instance from the desktop
// menu, which starts it in the user's home.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvx::platform {

// Measure.cfg as setup creates it: Hercules, Epson FX, COM1 and a zero offset of 4.
inline constexpr std::array<uint8_t, 4> kFirstConfig = {'1', '1', '1', 4};
inline constexpr char kClinicFolderVariable[] = "TENSIOVEX_DATA";

// Where to look, as the host tells it (HostDataFolderPlaces); tests give their own.
struct DataFolderPlaces {
  std::string currentFolder = ".";
  std::string clinicFolder;              // $TENSIOVEX_DATA
  std::string configFile;                // /etc/tensiovex.conf, "data-folder = PATH"
  std::string xdgDataHome;               // $XDG_DATA_HOME
  std::string home;                      // $HOME, else the password database's
  std::vector<std::string> shippedData;  // folders that may hold the shipped PATIENT.TAB
};

DataFolderPlaces HostDataFolderPlaces();

struct DataFolderChoice {
  std::string folder;
  std::string note;  // what to tell the user on standard output; empty for the current folder
};

// In this order: the current folder when it holds Measure.cfg; the clinic's folder, from
// $TENSIOVEX_DATA or else from the configuration file (it must exist already); the per-user
// folder $XDG_DATA_HOME/tensiovex or ~/.local/share/tensiovex (made when missing, private to
// the user). A folder other than the current one is given Measure.cfg and the shipped
// PATIENT.TAB when it lacks them; files already there are never touched. Nothing with `error`
// set when no folder can be used.
std::optional<DataFolderChoice> ChooseDataFolder(const DataFolderPlaces& places, std::string* error);

}  // namespace tvx::platform
