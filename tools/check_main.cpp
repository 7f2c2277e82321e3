// tensiovex-check: looks over a data folder for records that cannot be reached or are damaged and,
// with --repair, mends what can be made again from what is stored, after copying every file it
// changes into a backup folder.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/version.h"
#include "tools/check/folder_check.h"
#include "tools/tool_usage.h"

namespace {

constexpr int kClean = 0;
constexpr int kDamage = 1;
constexpr int kCannot = 2;  // a wrong command line, or a folder that cannot be read whole

// Pads one digit to two, 7 to "07" and 12 to "12", so each part of the backup name after the year
// has a fixed width.
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string BackupName() {
  // The clock is read once, so all parts of the name belong to the same moment. Month 3, day 7 at
  // 09:05:02 ends the name in "0307-090502" after the year.
  tvx::platform::RealClock clock;
  const tvx::platform::DateTime t = clock.Now();
  return "tensiovex-check-backup-" + std::to_string(t.year) + Two(t.month) + Two(t.day) + "-" + Two(t.hour) +
         Two(t.minute) + Two(t.second);
}

void PrintFindings(const tvx::check::Report& r) {
  // Findings are the result and go to standard output; failures, the things that could not be
  // checked, go to standard error.
  for (const auto& f : r.findings) std::cout << f.code << ": " << f.what << "\n";
  for (const auto& f : r.failures) std::cerr << "tensiovex-check: " << f << "\n";
}

void PrintSummary(const tvx::check::Report& r, const std::string& when) {
  std::cout << when << r.users << " users, " << r.measurements << " measurement files: "
            << (r.findings.empty() ? "no damage found" : std::to_string(r.findings.size()) + " findings")
            << (r.failures.empty() ? ""
                                   : "; incomplete, " + std::to_string(r.failures.size()) + " not checked")
            << "\n";
}

int Status(const tvx::check::Report& r) {
  // Failures outrank findings: with 3 findings and 1 failure the status is 2, since 1 would
  // suggest that everything had been looked at.
  if (!r.failures.empty()) return kCannot;
  return r.findings.empty() ? kClean : kDamage;
}

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app{
      "Checks a Tensiovex data folder for damaged or unreachable records; --repair mends what can be "
      "made again from what is stored.",
      "tensiovex-check"};
  tvx::platform::AddVersionFlag(app, "tensiovex-check");
  std::string workdir;  // the data folder, as the programs find it, unless given
  std::vector<std::string> drives;
  bool repair = false;
  app.add_option("--workdir", workdir,
                 "the working folder, drive A:, where USER.NME lies (without it: the data folder the "
                 "programs use, found as they find it)");
  app.add_option("--drive", drives, "map a drive letter to a folder, X=FOLDER (repeatable)");
  app.add_flag("--repair", repair,
               "mend counts, chains, extremes and lost entries, after copying each file it changes into "
               "tensiovex-check-backup-YYYYMMDD-HHMMSS in the working folder");
  if (const auto status = tvx::tools::ParseCommandLine(app, argc, argv, "tensiovex-check", kCannot))
    return *status;
  // Counts uses of the option rather than testing for an empty text, so an empty folder given on
  // purpose is not replaced by the default one.
  if (app.count("--workdir") == 0) {
    std::string error;
    const auto choice = tvx::platform::ChooseHostDataFolder(tvx::platform::DataFolderUse::ReadOnly, &error);
    if (!choice) {
      std::cerr << "tensiovex-check: " << error << "\n";
      return kCannot;
    }
    workdir = choice->folder;
    if (!choice->note.empty()) std::cout << "tensiovex-check: " << choice->note << "\n";
  }

  tvx::platform::FileSystem fs(workdir);
  for (const std::string& d : drives) {
    // The length is tested first because the tests after it read d[0] and d[1]; "B=x" is the
    // shortest text accepted. The cast is needed because isalpha is undefined for a negative char.
    if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0]))) {
      std::cerr << "tensiovex-check: --drive wants X=FOLDER, not " << d << " (--help for usage)\n";
      return kCannot;
    }
    fs.MapDrive(d[0], d.substr(2));
  }
  if (!fs.ProbeDrive('A').ready) {
    std::cerr << "tensiovex-check: the working folder " << workdir << " cannot be read\n";
    return kCannot;
  }

  // Without --repair the backup name stays empty and the clock is not read.
  tvx::check::Report found = tvx::check::CheckFolder(fs, {repair, repair ? BackupName() : std::string()});
  if (found.noList) {
    std::cerr << "tensiovex-check: " << workdir << " holds no USER.NME: not a data folder (--workdir DIR)\n";
    return kCannot;
  }
  PrintFindings(found);
  if (!repair) {
    PrintSummary(found, "checked ");
    return Status(found);
  }
  for (const std::string& c : found.changes) std::cout << "changed: " << c << "\n";
  if (!found.backupFolder.empty()) std::cout << "backup: " << found.backupFolder << "\n";
  PrintSummary(found, "checked ");
  // What is left is what a check finds now.
  const tvx::check::Report left = tvx::check::CheckFolder(fs, {false, {}});
  // This second report comes from a pass with repair off over the same drives, so it lists what
  // the folder still holds and not what the first pass found.
  if (!left.findings.empty()) std::cout << "left after the repair:\n";
  PrintFindings(left);
  PrintSummary(left, "checked again ");
  // The second check decides the status, with one exception: if it is clean but the first pass had
  // failures, the result is 2. Findings left over give 1 even when the first pass had failures,
  // and two passes without trouble give 0.
  return Status(left) == kClean && !found.failures.empty() ? kCannot : Status(left);
} catch (const std::exception& e) {
  std::cerr << "tensiovex-check: " << e.what() << "\n";
  // Status 2 and not 1, so a run that broke off is not read as a folder with damage.
  return kCannot;
}
