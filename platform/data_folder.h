#pragma once
// The working folder of a program started without --workdir, for instance from the desktop
// menu, which starts it in the user's home.
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"

namespace tvx::platform {

inline constexpr char kClinicFolderVariable[] = "TENSIOVEX_DATA";

// Where to look, as the host tells it (HostDataFolderPlaces); tests give their own.
struct DataFolderPlaces {
  std::string currentFolder = ".";
  std::string clinicFolder;              // $TENSIOVEX_DATA
  Setting configuredFolder;              // data-folder from the settings files
  std::string xdgDataHome;               // $XDG_DATA_HOME
  std::string home;                      // $HOME, else the password database's
  std::vector<std::string> shippedData;  // folders that may hold the shipped PATIENT.TAB
  // The Measure.cfg a folder is furnished with: the program's, whose format the host does not know.
  std::string newFolderConfig;
};

DataFolderPlaces HostDataFolderPlaces(const Settings& settings);

// A program makes its data folder and gives it what it lacks; a tool that only reads takes the
// folder as it finds it.
enum class DataFolderUse { Furnish, ReadOnly };

struct DataFolderChoice {
  std::string folder;
  std::string note;  // what to tell the user on standard output; empty for the current folder
};

// In this order: the current folder when it holds Measure.cfg; the clinic's folder, from
// $TENSIOVEX_DATA or else from the settings files (it must exist already); the per-user folder
// $XDG_DATA_HOME/tensiovex or ~/.local/share/tensiovex (made when missing, private to the user).
// To Furnish, a folder other than the current one is given Measure.cfg and the shipped
// PATIENT.TAB when it lacks them; files already there are never touched. ReadOnly makes and
// writes nothing, and a per-user folder that is not there yet is an error. Nothing with `error`
// set when no folder can be used.
std::optional<DataFolderChoice> ChooseDataFolder(const DataFolderPlaces& places, DataFolderUse use,
                                                 std::string* error);

// The same for a tool of this host: the settings files read, then the folder chosen.
std::optional<DataFolderChoice> ChooseHostDataFolder(DataFolderUse use, std::string* error);

}  // namespace tvx::platform
