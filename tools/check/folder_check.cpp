// The walk over a data folder: the list under its lock, then each user's files under the lock of
// the user's trend index, which every save holds while it numbers, writes and counts a
// measurement. Checking takes the locks shared, mending exclusive, so a repair never meets a save
// halfway and a save never meets a repair.
#include "tools/check/folder_check.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>

#include "analysis/analysis.h"
#include "formats/user_list.h"
#include "platform/folder_list.h"
#include "store/patient_files.h"

namespace tvx::check {
namespace {

using platform::FileSystem;

// Beyond these sizes a file is no list or index of this program, and nothing is rewritten.
constexpr std::size_t kLargestFile = std::size_t{1} << 20;
constexpr std::size_t kTemporaryTail = 6;  // the XXXXXX of .NAME.XXXXXX

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A hidden temporary of a whole-file write, "." NAME "." and six letters or digits: NAME in upper
// case, or nothing.
std::optional<std::string> TemporaryOf(std::string_view entry) {
  if (entry.size() < 3 + kTemporaryTail || entry.front() != '.') return std::nullopt;
  const std::size_t dot = entry.size() - kTemporaryTail - 1;
  if (entry[dot] != '.') return std::nullopt;
  for (char c : entry.substr(dot + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return Upper(entry.substr(1, dot - 1));
}

// The number of a measurement file whose name is `stemDot` (upper case, "7BK." or "ABCDEFGH.I")
// and two base-36 digits; 0 for any other name.
uint16_t MeasurementNumberOf(std::string_view entry, std::string_view stemDot) {
  if (entry.size() != stemDot.size() + 2 || Upper(entry.substr(0, stemDot.size())) != stemDot) return 0;
  const auto digit = [](char c) {
    const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (u >= '0' && u <= '9') ? u - '0' : (u >= 'A' && u <= 'Z') ? u - 'A' + 10 : -1;
  };
  const int high = digit(entry[stemDot.size()]);
  const int low = digit(entry[stemDot.size() + 1]);
  if (high < 0 || low < 0) return 0;
  const int number = high * 36 + low;
  return number >= 1 && number <= MaxMeasurements ? static_cast<uint16_t>(number) : 0;
}

// The copies of the files a repair changes, in one folder of the working folder made at its first
// use. A file keeps its drive and path below it (C\DATI\7BK.&D), so two users' files never meet.
class Backup {
 public:
  Backup(FileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}

  // False when the copy could not be made whole: the file must then stay as it is.
  bool Save(const std::string& dosPath, std::span<const uint8_t> bytes) {
    if (folder_.empty() && !MakeFolder()) return false;
    std::string rest = dosPath;
    char drive = 'A';
    if (rest.size() >= 2 && rest[1] == ':') {
      drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
      rest.erase(0, 2);
    }
    std::string target = folder_ + "\\" + drive;
    if (!Directory(target)) return false;
    std::size_t start = 0;
    while (start <= rest.size()) {
      const std::size_t end = std::min(rest.find_first_of("\\/", start), rest.size());
      std::string part = rest.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") part = "__";  // the copy stays inside the backup folder
      target += "\\" + part;
      if (end < rest.size() && !Directory(target)) return false;
    }
    // The copy keeps the name as the folder holds it (a file copied from a FAT disk is lower case).
    if (const auto host = fs_.HostPath(dosPath)) {
      target.resize(target.rfind('\\') + 1);
      target += host->substr(host->rfind('/') + 1);
    }
    // A copy already there is never replaced: it holds what was there first.
    if (fs_.Exists(target)) return false;
    // Renamed into place counts as made, even where the folder's flush then failed.
    return platform::Written(fs_.ReplaceWhole(target, bytes));
  }

  std::string hostFolder() const {
    if (folder_.empty()) return {};
    const auto path = fs_.HostPath(folder_);
    return path ? *path : folder_;
  }

 private:
  bool MakeFolder() {
    for (int k = 1; k <= 99; ++k) {
      const std::string candidate = "A:\\" + name_ + (k > 1 ? "-" + std::to_string(k) : "");
      if (fs_.Exists(candidate)) continue;
      if (!fs_.MakeDirectory(candidate)) return false;
      folder_ = candidate;
      return true;
    }
    return false;
  }
  bool Directory(const std::string& dos) { return fs_.IsDirectory(dos) || fs_.MakeDirectory(dos); }

  FileSystem& fs_;
  std::string name_;
  std::string folder_;
};

enum class Read : uint8_t { Ok, Missing, Failed };

Read ReadFile(FileSystem& fs, const std::string& dos, std::vector<uint8_t>& into) {
  store::Result<std::vector<uint8_t>> bytes = store::ReadBytes(fs, dos, kLargestFile + 1);
  if (!bytes) return bytes.failure() == store::Failure::Missing ? Read::Missing : Read::Failed;
  if (bytes->size() > kLargestFile) return Read::Failed;
  into = std::move(*bytes);
  return Read::Ok;
}

class Walk {
 public:
  Walk(FileSystem& fs, const Options& o, Report& r)
      : fs_(fs), repair_(o.repair), report_(r), backup_(fs, o.backupName) {}

  std::string backupFolder() const { return backup_.hostFolder(); }

  void Run() {
    const FileSystem::LockMode mode =
        repair_ ? FileSystem::LockMode::Exclusive : FileSystem::LockMode::Shared;
    std::vector<uint8_t> list;
    {
      const platform::FileLock lock = store::LockUserList(fs_, mode);
      if (lock.busy()) return Fail("USER.NME is being written on another workstation: try again");
      // A repair writes only under a lock that excludes every writer.
      if (lock.refused()) return Fail("USER.NME cannot be locked here (a disk or permission error): nothing changed");
      const Read got = ReadFile(fs_, kUserListFileName, list);
      if (got == Read::Missing) {
        // A folder set up but never used has no list yet; a folder with neither is no data folder.
        report_.noList = !fs_.Exists("MEASURE.CFG");
        return;
      }
      if (got == Read::Failed) return Fail("USER.NME cannot be read");
      ListVerdict v = CheckUserList(list);
      for (Finding& f : v.findings) report_.findings.push_back(std::move(f));
      if (repair_ && v.mended &&
          Replace(std::string("A:\\") + kUserListFileName, list, v.mended, v.changes)) {
        list = *v.mended;
      }
      if (const auto top = platform::ListFolder(fs_, "A:\\")) {
        Temporaries(
            "A:\\", *top, [](const std::string& name) { return name == kUserListFileName; }, std::nullopt);
      }
    }
    if (const auto top = platform::ListFolder(fs_, "A:\\")) {
      for (const std::string name : {"MEASURE.CFG", "PATIENT.TAB"}) {
        Temporaries(
            "A:\\", *top, [&](const std::string& of) { return of == name; }, "A:\\" + name);
      }
    }
    if (list.size() < kUserRecordSize) return;
    UserListHeader header;
    std::copy_n(list.begin(), kUserRecordSize, header.bytes.begin());
    header.heldRecords =
        static_cast<uint16_t>(std::min<std::size_t>((list.size() - 1) / kUserRecordSize, MaxUsers));
    report_.users = header.Count();
    std::set<std::string> seen;
    for (uint16_t n = 1; n <= header.Count(); ++n) {
      UserEntry e;
      std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(n * kUserRecordSize),
                  std::min(kUserRecordSize, list.size() - n * kUserRecordSize), e.bytes.begin());
      const store::UserFiles files = store::FilesOf(e);
      if (files.stem.empty()) continue;
      // Two records of one code in one folder share their files: they are looked at once.
      if (!seen.insert(Upper(files.directory) + "|" + files.stem).second) continue;
      User(n, e, files, mode);
    }
  }

 private:
  void Fail(std::string what) { report_.failures.push_back(std::move(what)); }

  // The original to the backup, then the mended bytes (or the removal) in its place.
  bool Replace(const std::string& dos, std::span<const uint8_t> original,
               const std::optional<std::vector<uint8_t>>& mended, const std::vector<std::string>& changes) {
    if (!backup_.Save(dos, original)) {
      Fail(Utf8(dos) + " was left as it is: its copy could not be made in the backup folder");
      return false;
    }
    const bool done =
        mended ? platform::Written(fs_.ReplaceWhole(dos, *mended)) : fs_.Delete(dos);
    if (!done) {
      Fail(Utf8(dos) + " could not be written: it is as it was");
      return false;
    }
    for (const std::string& c : changes) report_.changes.push_back(c);
    return true;
  }

  // The hidden temporaries in `dir` of the files `ours` names (upper case); mended by removing
  // them under the lock of `lockOf` (nothing: the caller holds the lock already).
  void Temporaries(const std::string& dir, const std::vector<platform::FolderEntry>& entries,
                   const std::function<bool(const std::string&)>& ours,
                   const std::optional<std::string>& lockOf) {
    for (const platform::FolderEntry& entry : entries) {
      const auto of = entry.regular ? TemporaryOf(entry.name) : std::nullopt;
      if (!of || !ours(*of)) continue;
      const std::string dos = dir + entry.name;
      report_.findings.push_back(
          {"TEMPORARY", Utf8(dos) + " is left from a write that was cut off (nothing reads it)"});
      if (!repair_) continue;
      platform::FileLock lock;
      if (lockOf) {
        lock = fs_.Lock(*lockOf, FileSystem::LockMode::Exclusive);
        // A writer may still hold a temporary only while it holds this lock: without the lock
        // (held elsewhere, or not to be had at all) nothing is taken away.
        if (!lock.held()) {
          Fail(Utf8(dos) + " was left: " + Utf8(*lockOf) + " is being written on another workstation");
          continue;
        }
      }
      std::vector<uint8_t> bytes;
      if (ReadFile(fs_, dos, bytes) != Read::Ok) {
        Fail(Utf8(dos) + " cannot be read: left as it is");
        continue;
      }
      Replace(dos, bytes, std::nullopt, {Utf8(dos) + ": removed"});
    }
  }

  void User(uint16_t n, const UserEntry& e, const store::UserFiles& names, FileSystem::LockMode mode) {
    const std::string& dir = names.directory;
    const std::string who = "user " + std::to_string(n) + " " + Utf8(e.Code()) + " (" + Utf8(e.Name()) + ")";
    if (!fs_.HostPath(dir)) {
      return Fail(who + " keeps the data in " + Utf8(dir) + ", on a drive that is not mapped: use --drive " +
                  Utf8(dir.substr(0, 1)) + "=FOLDER");
    }
    if (!fs_.ProbeDrive(dir.size() >= 2 && dir[1] == ':' ? dir[0] : fs_.currentDrive()).ready) {
      return Fail(who + ": the folder " + Utf8(dir) + " cannot be read (the drive's folder is not there)");
    }
    // The names below the directory, as the folder's listing shows them.
    const std::string stemDot = store::UserFiles{"", names.stem}.Name("");
    const std::string indexDos = names.TrendIndex();
    const platform::FileLock lock = store::LockTrendIndex(fs_, names, mode);
    if (lock.busy())
      return Fail(who + ": " + Utf8(indexDos) + " is being written on another workstation: try again");
    if (lock.refused())
      return Fail(who + ": " + Utf8(indexDos) + " cannot be locked here (a disk or permission error): nothing changed");
    std::vector<platform::FolderEntry> entries;
    if (fs_.IsDirectory(dir)) {
      auto listed = platform::ListFolder(fs_, dir);
      if (!listed) return Fail(who + ": the folder " + Utf8(dir) + " cannot be read");
      entries = std::move(*listed);
    }
    std::map<uint16_t, StoredMeasurement> files;
    std::vector<uint8_t> bytes;
    const auto scratch = std::make_unique<MeasurementRecord>();
    for (const platform::FolderEntry& entry : entries) {
      const uint16_t k = entry.regular ? MeasurementNumberOf(entry.name, stemDot) : 0;
      if (k == 0) continue;
      // Two names that differ only in case: the one the program opens is the one checked, the
      // name exactly as it builds it, else the first the folder lists.
      const auto already = files.find(k);
      if (already != files.end() && (already->second.name == stemDot + Base36Extension(k) ||
                                     entry.name != stemDot + Base36Extension(k))) {
        continue;
      }
      if (ReadFile(fs_, dir + entry.name, bytes) != Read::Ok) {
        return Fail(who + ": " + Utf8(dir + entry.name) + " cannot be read");
      }
      files[k] = StoredMeasurement{entry.name, ParseMeasurementFile(bytes, *scratch)};
    }
    report_.measurements += static_cast<uint32_t>(files.size());
    std::optional<std::vector<uint8_t>> index;
    std::vector<uint8_t> indexBytes;
    switch (ReadFile(fs_, indexDos, indexBytes)) {
      case Read::Ok:
        index = std::move(indexBytes);
        break;
      case Read::Missing:
        break;
      case Read::Failed:
        return Fail(who + ": " + Utf8(indexDos) + " cannot be read");
    }
    RebuildEntryFn rebuild;
    if (repair_) {
      rebuild = [&](uint16_t k) -> std::optional<TrendEntry> {
        const std::string dos = dir + files.at(k).name;
        std::vector<uint8_t> curves;
        auto record = std::make_unique<MeasurementRecord>();
        const auto when = platform::ModifiedAt(fs_, dos);
        if (ReadFile(fs_, dos, curves) != Read::Ok || !when || when->year < 1900 || when->year > 2155 ||
            ParseMeasurementFile(curves, *record) != MeasurementFileStatus::Ok ||
            AnalyseRecalledRecording(*record) != AnalysisOutcome::Ok) {
          return std::nullopt;
        }
        record->MeasuredAt = TimeStamp{static_cast<uint8_t>(when->year - 1900),
                                       static_cast<uint8_t>(when->month), static_cast<uint8_t>(when->day),
                                       static_cast<uint8_t>(when->hour), static_cast<uint8_t>(when->minute)};
        return TrendEntry::FromRecord(*record, k);
      };
    }
    IndexVerdict v = CheckTrendIndex(index, files, Utf8(indexDos), rebuild);
    const std::string lead = who + ": ";
    for (Finding& f : v.findings) report_.findings.push_back({f.code, lead + f.what});
    if (repair_ && (v.mended || v.remove)) {
      std::vector<std::string> changes;
      for (const std::string& c : v.changes) changes.push_back(lead + c);
      if (index) {
        Replace(indexDos, *index, v.mended, changes);
      } else if (v.mended && !platform::Written(fs_.ReplaceWhole(indexDos, *v.mended))) {
        Fail(who + ": " + Utf8(indexDos) + " could not be written");
      } else {
        for (const std::string& c : changes) report_.changes.push_back(c);
      }
    } else {
      // What could not be mended is said, so that the repair's account is whole.
      for (const std::string& c : v.changes) report_.changes.push_back(lead + c);
    }
    // A measurement file is written under the index's lock, which is held here; a clinical table
    // under its own.
    const std::string indexName = Upper(stemDot + store::kTrendIndexSuffix);
    const std::string table = Upper(stemDot + store::kClinicalTableSuffix);
    Temporaries(
        dir, entries,
        [&](const std::string& of) {
          return of == indexName || MeasurementNumberOf(of, Upper(stemDot)) != 0;
        },
        std::nullopt);
    Temporaries(
        dir, entries, [&](const std::string& of) { return of == table; }, names.ClinicalTable());
  }

  FileSystem& fs_;
  bool repair_;
  Report& report_;
  Backup backup_;
};

}  // namespace

Report CheckFolder(FileSystem& fs, const Options& options) {
  Report report;
  Walk walk(fs, options, report);
  walk.Run();
  report.backupFolder = walk.backupFolder();
  return report;
}

}  // namespace tvx::check
