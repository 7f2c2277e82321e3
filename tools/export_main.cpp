// tensiovex-export: the patients' stored values for spreadsheets and record systems. It reads
// USER.NME, the trend indexes and the measurement files through the program's own readers and
// never writes them; the FHIR export only adds, once, the list's identity file beside USER.NME.
#include <curl/curl.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

#include "analysis/analysis.h"
#include "core/pressure.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/text_screen.h"
#include "platform/version.h"
#include "store/patient_files.h"
#include "tools/fhir_bundle.h"
#include "tools/fhir_list_identity.h"
#include "tools/fhir_post.h"
#include "tools/tool_usage.h"

namespace {

using nlohmann::ordered_json;
using tvx::platform::File;
using tvx::platform::FileSystem;

// What the helpers throw to end a run with a message. It does not derive from std::exception, so a
// handler for that type alone would miss it; main and ExportAllFhir therefore catch it on its own.
struct Failure {
  std::string message;
};

std::string Utf8(std::string_view cp437) { return tvx::platform::Cp437ToUtf8(cp437); }

// A host path as text: the folders above the data are the host's own (UTF-8), but the part that
// comes from a user's directory text holds the DOS program's code page 437 bytes, which are not
// UTF-8. Valid UTF-8 sequences are kept; any other byte is shown as its code page 437 character,
// so the output is always valid UTF-8 (a JSON writer refuses anything else).
std::string PathText(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    const auto b = static_cast<uint8_t>(path[i]);
    // The lead byte gives the length of the sequence. 0 marks a byte that cannot start one: a
    // continuation byte (80 to BF), C0 and C1, which could only start overlong forms, and F5
    // upwards, which lie beyond Unicode.
    size_t len = b < 0x80                   ? 1
                 : (b >= 0xC2 && b <= 0xDF) ? 2
                 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4
                                            : 0;
    // The bound is tested before the continuation bytes are read, so a sequence cut off by the end
    // of the text counts as invalid and is not read past.
    bool valid = len > 0 && i + len <= path.size();
    // Each further byte must have the form 10xxxxxx; the loop stops at the first that does not.
    for (size_t k = 1; valid && k < len; ++k) valid = (static_cast<uint8_t>(path[i + k]) & 0xC0) == 0x80;
    if (valid && len == 3) {
      const auto b1 = static_cast<uint8_t>(path[i + 1]);
      valid = !(b == 0xE0 && b1 < 0xA0) && !(b == 0xED && b1 >= 0xA0);  // overlong, surrogate
    }
    if (valid && len == 4) {
      const auto b1 = static_cast<uint8_t>(path[i + 1]);
      // F0 followed by less than 90 is an overlong form, and F4 followed by 90 or more would lie
      // past U+10FFFF, the last code point.
      valid = !(b == 0xF0 && b1 < 0x90) && !(b == 0xF4 && b1 >= 0x90);
    }
    if (valid) {
      out.append(path.substr(i, len));
      i += len;
    } else {
      // Just one byte is consumed here, so the next one is judged afresh: the bytes 81 61 come out
      // as "ü" and then a plain "a".
      tvx::platform::AppendUtf8(out, tvx::platform::Cp437ToUnicode(b));
      ++i;
    }
  }
  return out;
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  // For example, the field a "b" becomes "a ""b""" with the outer quotes added.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void CsvRow(std::ostream& out, const std::vector<std::string>& fields) {
  // An empty field still gets its comma, so the columns after it keep their places.
  for (size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << CsvField(fields[i]);
  out << "\r\n";
}

// What a read of one of a user's files found, as the tool says it.
[[noreturn]] void ThrowRead(const tvx::store::Failure failure, const std::string& hostPath) {
  // Callers deal with Damaged themselves, because they word it differently. Missing falls to the
  // default here, except from Trend, which takes it as a user without measurements and never
  // passes it on.
  switch (failure) {
    case tvx::store::Failure::Busy:
      throw Failure{hostPath + " is being written on another workstation: try again"};
    case tvx::store::Failure::Unreadable:
      throw Failure{"cannot read " + hostPath};
    default:
      throw Failure{"cannot open " + hostPath};
  }
}

using User = tvx::store::UserRow;

// Joins the user list to the files its users point to. The list and its identity go through
// listFs_, rooted in the list's folder; the users' files go through fs_, which knows the drives
// mapped on the command line. fs_ is a reference, so the FileSystem handed in must outlive the
// Store.
class Store {
 public:
  // The list is read from its own folder, so --list never takes a drive letter away.
  Store(FileSystem& fs, const std::string& listHostPath)
      : fs_(fs),
        listFs_(Folder(listHostPath)),
        list_(listHostPath.substr(listHostPath.find_last_of('/') + 1)),
        listHost_(listHostPath) {}

  // Reads the list anew at each call and keeps nothing, so a caller that needs one consistent view
  // should hold on to the result, as ExportFhir does. A list that cannot be read ends in a
  // Failure.
  std::vector<User> Users() {
    const std::string& host = listHost_;
    tvx::store::Result<tvx::store::UserListContents> list = tvx::store::ReadUserList(listFs_, list_);
    if (!list) {
      switch (list.failure()) {
        case tvx::store::Failure::Busy:
          throw Failure{"the user list " + host + " is being written on another workstation: try again"};
        case tvx::store::Failure::Damaged:
          throw Failure{"the user list " + host + " is damaged (" + list.detail() + ")"};
        default:
          throw Failure{"cannot open the user list " + host};
      }
    }
    // Too high a count is only a warning, on standard error, so the exported data on standard
    // output stays as it is.
    if (list->header.RawCount() > tvx::MaxUsers) {
      std::cerr << "tensiovex-export: warning: " << host << " claims " << list->header.RawCount()
                << " users; reading the first 25\n";
    }
    return std::move(list->users);
  }

  // Takes the first user whose code matches, even if a later one has the same code; the FHIR
  // export uses FindOne instead, which refuses such a pair. The user is returned by value because
  // the list it comes from is gone when the call ends.
  User Find(const std::string& code) {
    for (const User& u : Users()) {
      if (tvx::CodesMatch(code, u.entry.Code())) return u;
    }
    throw Failure{"no user has the access code " + code};
  }

  // The DOS name of one of a user's files: directory, stem, dot, extension.
  static std::string UserFile(const User& u, const std::string& extension) {
    return tvx::store::FilesOf(u.entry).Name(extension);
  }

  std::string HostPath(const std::string& dos) const {
    // For an unmapped drive this gives the DOS name with a hint instead of throwing. The result is
    // therefore text to show, not a path to open.
    auto p = fs_.HostPath(dos);
    return PathText(p ? *p : dos + " (drive not mapped: use --drive)");
  }
  bool Exists(const std::string& dos) const { return fs_.Exists(dos); }
  // Whether the drive of a user's data directory is mapped to a folder at all.
  bool Reachable(const User& u) const { return fs_.HostPath(tvx::store::FilesOf(u.entry).directory).has_value(); }

  // The trend index of a user: nothing when the user has none yet. A user whose drive is not
  // mapped is not a user without measurements: that is said, never shown as an empty list.
  std::optional<std::vector<tvx::TrendEntry>> Trend(const User& u) {
    const tvx::store::UserFiles files = tvx::store::FilesOf(u.entry);
    // Tested before the read, so an unmapped drive gets its own message and is not taken for a
    // missing index. The first character of the directory is the drive letter, so a directory on
    // B: suggests --drive B=FOLDER.
    if (!Reachable(u)) {
      const std::string dir = PathText(files.directory);
      throw Failure{"user " + std::to_string(u.number) + " keeps the data in " + dir +
                    ", on a drive that is not mapped: use --drive " + dir.substr(0, 1) + "=FOLDER"};
    }
    tvx::store::Result<tvx::store::TrendContents> trend = tvx::store::ReadTrendIndex(fs_, files);
    if (trend) return std::move(trend->entries);
    // Nothing, as opposed to an empty list, means there is no index file; the callers treat both
    // as no measurements.
    if (trend.failure() == tvx::store::Failure::Missing) return std::nullopt;
    const std::string host = HostPath(files.TrendIndex());
    if (trend.failure() == tvx::store::Failure::Damaged) throw Failure{"the trend index " + host + " is damaged"};
    // Does not return, so no value is needed after it.
    ThrowRead(trend.failure(), host);
  }

  FileSystem& fs() { return fs_; }

  // The identity of the list, made at its first use (FHIR identifiers name the list).
  std::string ListIdentity() { return tvx::fhir::ListIdentity(listFs_, list_, listHost_); }

 private:
  // The folder part of a host path: "USER.NME" gives ".", "/USER.NME" gives "/" and
  // "/data/USER.NME" gives "/data". The constructor takes the file name from the same slash;
  // without one, npos + 1 wraps to 0 and the whole text is the name.
  static std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  }
  FileSystem& fs_;
  FileSystem listFs_;
  std::string list_;
  std::string listHost_;
};

// Writes the fields as they are, without checking them, so PatientBundle can also use it to show a
// time stamp it rejects. The year counts from 1900, so 99 gives 1999. No time zone is added, as
// none is stored in the fields used here.
std::string IsoTime(const tvx::TimeStamp& t) {
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d", 1900 + t.year, t.month, t.day, t.hour, t.minute);
  return s;
}

// Fills both forms in one pass and prints the chosen one at the end. A Failure on the way, such as
// a damaged trend index, thus ends the listing before anything reaches standard output.
int ListUsers(Store& store, bool json) {
  ordered_json rows = ordered_json::array();
  std::ostringstream csv;
  CsvRow(csv, {"number", "code", "name", "directory", "range_upper", "range_lower", "measurements"});
  for (const User& u : store.Users()) {
    // The measurements of a user whose drive is not mapped are unknown (null, an empty field),
    // not none.
    std::optional<size_t> count;
    // Trend throws for a user whose drive is not mapped, so this test has to come first for the
    // other users to be listed.
    if (store.Reachable(u)) {
      const auto trend = store.Trend(u);
      // A reachable user without an index has 0 measurements, which is a known count, unlike the
      // empty count of an unreachable one.
      count = trend ? trend->size() : 0;
    } else {
      std::cerr << "tensiovex-export: warning: the drive of user " << u.number
                << " is not mapped (--drive): its measurements are not counted\n";
    }
    const std::string dir = store.HostPath(tvx::store::FilesOf(u.entry).directory);
    // The inner pairs start with a string, so the JSON library makes one object of them, and
    // ordered_json keeps the keys in the order written here.
    rows.push_back({{"number", u.number},
                    {"code", Utf8(u.entry.Code())},
                    {"name", Utf8(u.entry.Name())},
                    {"directory", dir},
                    {"range_upper", u.entry.RangeUpper()},
                    {"range_lower", u.entry.RangeLower()},
                    {"measurements", count ? ordered_json(*count) : ordered_json(nullptr)}});
    CsvRow(csv, {std::to_string(u.number), Utf8(u.entry.Code()), Utf8(u.entry.Name()), dir,
                 std::to_string(u.entry.RangeUpper()), std::to_string(u.entry.RangeLower()),
                 count ? std::to_string(*count) : ""});
  }
  std::cout << (json ? rows.dump(2) + "\n" : csv.str());
  return 0;
}

int ExportTrend(Store& store, const std::string& code, bool json) {
  const User u = store.Find(code);
  // A user without an index is no error: the output is an empty array or the header row alone, and
  // the status is 0.
  const auto trend = store.Trend(u);
  ordered_json rows = ordered_json::array();
  std::ostringstream csv;
  CsvRow(csv,
         {"number", "measured_at", "systolic", "diastolic", "mean", "pulse_rate", "file", "file_exists"});
  int missing = 0;
  // The conditional makes a temporary vector, a copy of the index or an empty one, which lives
  // until the loop ends.
  for (const tvx::TrendEntry& e : trend ? *trend : std::vector<tvx::TrendEntry>{}) {
    const std::string dos = Store::UserFile(u, tvx::Base36Extension(e.MeasurementNumber));
    const bool exists = store.Exists(dos);
    // A missing file does not drop its row, because the values come from the index; the row is
    // marked, and the total is reported once on standard error.
    missing += exists ? 0 : 1;
    rows.push_back({{"number", e.MeasurementNumber},
                    {"measured_at", IsoTime(e.MeasuredAt)},
                    {"systolic", e.Systolic},
                    {"diastolic", e.Diastolic},
                    {"mean", e.MeanPressure},
                    {"pulse_rate", e.PulseRate},
                    {"file", store.HostPath(dos)},
                    {"file_exists", exists}});
    CsvRow(csv, {std::to_string(e.MeasurementNumber), IsoTime(e.MeasuredAt), std::to_string(e.Systolic),
                 std::to_string(e.Diastolic), std::to_string(e.MeanPressure), std::to_string(e.PulseRate),
                 store.HostPath(dos), exists ? "yes" : "no"});
  }
  std::cout << (json ? rows.dump(2) + "\n" : csv.str());
  if (missing > 0) {
    std::cerr << "tensiovex-export: " << missing << " measurement file" << (missing == 1 ? " is" : "s are")
              << " missing (file_exists = " << (json ? "false" : "no") << ")\n";
  }
  return 0;
}

// Reads one measurement file, runs the analysis on it again and prints the curves with the new
// results. The results thus come from this analysis and not from the trend index.
int ExportRecording(Store& store, const std::string& code, uint16_t number, bool json) {
  const User u = store.Find(code);
  const std::string dos = Store::UserFile(u, tvx::Base36Extension(number));
  const std::string host = store.HostPath(dos);
  auto record = std::make_unique<tvx::MeasurementRecord>();
  const tvx::store::Outcome read = tvx::store::ReadMeasurement(store.fs(), dos, *record);
  // Damaged is handled here because the read supplies a detail to show, which ThrowRead has no
  // parameter for.
  if (!read && read.failure() == tvx::store::Failure::Damaged) {
    throw Failure{"the measurement file " + host + " is damaged: " + read.detail()};
  }
  if (!read) ThrowRead(read.failure(), host);
  // The analysis gets the record itself and its results are read from there afterwards. This copy,
  // taken before, keeps the curves as they were read, so the output does not depend on what the
  // analysis does to the record.
  const tvx::MeasurementRecord curves = *record;
  const tvx::AnalysisOutcome outcome = tvx::AnalyseRecalledRecording(*record);
  // Any other outcome leaves out the four results but still prints the outcome's name and all
  // samples, and the status stays 0.
  const bool ok = outcome == tvx::AnalysisOutcome::Ok;
  // Three phono values belong to each sample, at 3 * i + k: sample 2 has the places 6, 7 and 8. If
  // PhonoCount is 8, place 8 is not there, so that sample has two values in JSON and an empty
  // phono_3 field in CSV.
  auto phono = [&](size_t i, size_t k) -> std::optional<int> {
    const size_t at = 3 * i + k;
    if (at < curves.PhonoCount) return curves.PhonoWave[at];
    return std::nullopt;
  };
  if (json) {
    ordered_json out;
    out["file"] = host;
    out["zero_offset"] = curves.ZeroOffset;
    out["samples_per_second"] = 48;
    ordered_json results{{"outcome", std::string(tvx::OutcomeName(outcome))}};
    if (ok) {
      results["systolic"] = record->Systolic;
      results["diastolic"] = record->Diastolic;
      results["mean"] = record->MeanPressure;
      results["pulse_rate"] = record->PulseRate;
    }
    out["results"] = results;
    ordered_json samples = ordered_json::array();
    for (size_t i = 0; i < curves.SampleCount; ++i) {
      ordered_json ph = ordered_json::array();
      for (size_t k = 0; k < 3; ++k) {
        if (auto v = phono(i, k)) ph.push_back(*v);
      }
      // The time is the index over 48 samples a second, so index 24 is at 0.5 s. The zero offset
      // is taken off before the conversion, which makes the pressure relative to the recording's
      // own zero.
      samples.push_back({{"index", i},
                         {"time_s", static_cast<double>(i) / 48.0},
                         {"cuff_mmhg", tvx::CountsToMmHg(curves.CuffPressure[i] - curves.ZeroOffset)},
                         {"pulse", curves.PulseWave[i]},
                         {"phono", ph}});
    }
    out["samples"] = samples;
    std::cout << out.dump(2) << "\n";
  } else {
    // These lines stand before the header row and start with "#", so a reader of the table has to
    // skip them. The path may hold a comma or a quote and so passes through CsvField.
    std::cout << "# file," << CsvField(host) << "\r\n# outcome," << tvx::OutcomeName(outcome) << "\r\n";
    if (ok) {
      std::cout << "# systolic," << record->Systolic << "\r\n# diastolic," << record->Diastolic
                << "\r\n# mean," << record->MeanPressure << "\r\n# pulse_rate," << record->PulseRate
                << "\r\n";
    }
    CsvRow(std::cout, {"index", "time_s", "cuff_mmhg", "pulse", "phono_1", "phono_2", "phono_3"});
    for (size_t i = 0; i < curves.SampleCount; ++i) {
      char t[32];
      // Four decimals are enough to tell neighbouring samples apart: index 1 gives 0.0208 and
      // index 2 gives 0.0417.
      std::snprintf(t, sizeof t, "%.4f", static_cast<double>(i) / 48.0);
      std::vector<std::string> row{
          std::to_string(i), t, std::to_string(tvx::CountsToMmHg(curves.CuffPressure[i] - curves.ZeroOffset)),
          std::to_string(curves.PulseWave[i])};
      for (size_t k = 0; k < 3; ++k) {
        auto v = phono(i, k);
        // A value that is not there becomes an empty field, which keeps every row at seven
        // columns.
        row.push_back(v ? std::to_string(*v) : "");
      }
      CsvRow(std::cout, row);
    }
  }
  return 0;
}

// The options of the fhir command as typed. ExportFhir checks them and turns the days and the
// bundle type into a FhirRun.
struct FhirOptions {
  std::string since, until;  // YYYY-MM-DD, inclusive; empty: open
  std::string bundle = "transaction";
  std::string out;
  std::string post;
  std::string tokenFile;
  bool all = false;
  int timeout = 60;  // seconds for the upload of one patient
};

// A calendar day as YYYY-MM-DD, or a usage failure naming the option.
std::tuple<int, int, int> Day(const std::string& text, const char* option) {
  // Built ahead of the tests so that each of them throws the same message.
  const Failure wrong{std::string(option) + " wants a day as YYYY-MM-DD, not " + text};
  // The length comes first, since the tests after it index up to position 9. A month or day
  // without its leading zero makes the text too short and is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw wrong;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') throw wrong;
  }
  // These conversions cannot throw: every character taken was found to be a digit, and four digits
  // fit an int.
  const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)),
            d = std::stoi(text.substr(8, 2));
  // The stored year is a byte above 1900.
  if (y < 1900 || y > 2155) throw wrong;
  const tvx::TimeStamp t{static_cast<uint8_t>(y - 1900), static_cast<uint8_t>(m), static_cast<uint8_t>(d), 0,
                         0};
  if (!tvx::fhir::IsValidTimeStamp(t)) throw wrong;
  // Year, month and day in this order make the tuple's own comparison a comparison of dates, which
  // PatientBundle relies on.
  return {y, m, d};
}

// What the options ask of every patient's bundle.
struct FhirRun {
  // An empty value leaves that end of the period open. listId must be filled before a bundle or a
  // match is made, because both carry the list's identity.
  std::optional<std::tuple<int, int, int>> since, until;
  tvx::fhir::BundleType type = tvx::fhir::BundleType::Transaction;
  std::string listId;
};

tvx::fhir::Patient FhirPatient(const User& u, const FhirRun& run) {
  return {run.listId, u.entry.Code(), Utf8(u.entry.Name())};
}

// One patient's bundle from the trend index; warnings go to standard error, after `who`.
tvx::fhir::Bundle PatientBundle(Store& store, const User& u, const FhirRun& run, const std::string& who) {
  // The index is narrowed in a fixed order: invalid times, days outside the period, repeats, and
  // only then the look for missing files. Each warning therefore concerns an entry that got past
  // the steps before it.
  const auto trend = store.Trend(u);
  std::vector<tvx::fhir::Measurement> measurements;
  for (const tvx::TrendEntry& e : trend ? *trend : std::vector<tvx::TrendEntry>{}) {
    // Stands before the day filter, so an entry without a valid time is reported even when a
    // period was asked for; its day could not be compared in a meaningful way.
    if (!tvx::fhir::IsValidTimeStamp(e.MeasuredAt)) {
      // Without a real time no record system can place the values; they are not sent as if
      // taken at some other time.
      std::cerr << "tensiovex-export: " << who << "warning: measurement " << e.MeasurementNumber
                << " has no valid time stamp (" << IsoTime(e.MeasuredAt) << ") and is left out\n";
      continue;
    }
    // 1900 is added so that the year is on the same scale as the one Day returns.
    const std::tuple<int, int, int> day{1900 + e.MeasuredAt.year, e.MeasuredAt.month, e.MeasuredAt.day};
    // Both ends belong to the period: with since on the 5th and until on the 7th, measurements of
    // the 5th, 6th and 7th stay.
    if ((run.since && day < *run.since) || (run.until && day > *run.until)) continue;
    // The last value, fileMissing, is a placeholder until the loop over the files sets it.
    measurements.push_back(
        {e.MeasurementNumber, e.MeasuredAt, e.Systolic, e.Diastolic, e.MeanPressure, e.PulseRate, false});
  }
  // Runs after the day filter, so repeats outside the period cause no warning, and before the file
  // check, so a file is counted as missing once.
  for (const auto& [first, again] : tvx::fhir::TakeOutRepeats(measurements)) {
    // Only the wording of the warning depends on this; the first entry is taken either way.
    const bool same = first.systolic == again.systolic && first.diastolic == again.diastolic &&
                      first.mean == again.mean && first.pulseRate == again.pulseRate;
    std::cerr << "tensiovex-export: " << who << "warning: the trend index holds measurement " << again.number
              << " of " << IsoTime(again.measuredAt) << " more than once"
              << (same ? "" : ", with other values the second time") << "; the first is taken, once\n";
  }
  int missing = 0;
  for (tvx::fhir::Measurement& m : measurements) {
    // A missing file does not hold the result back. The mark goes into the bundle with the
    // measurement.
    m.fileMissing = !store.Exists(Store::UserFile(u, tvx::Base36Extension(m.number)));
    missing += m.fileMissing ? 1 : 0;
  }
  if (missing > 0) {
    std::cerr << "tensiovex-export: " << who << missing << " measurement file"
              << (missing == 1 ? " is" : "s are")
              << " missing; the results come from the trend index, with a note\n";
  }
  return {FhirPatient(u, run), std::move(measurements), run.type};
}

// A bundle on standard output: indented, or on a line of its own among others.
void PrintBundle(const tvx::fhir::Bundle& bundle, tvx::fhir::Bundle::Layout layout) {
  bundle.Write(std::cout, layout);
  std::cout << "\n";
}

void WriteBundleFile(const std::string& path, const tvx::fhir::Bundle& bundle) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // No half a bundle is left behind (but a device named as --out is never removed).
  auto removeHalf = [&] {
    // Closed before the removal, since some systems do not remove a file that is still open.
    file.close();
    if (std::filesystem::is_regular_file(path)) std::filesystem::remove(path);
  };
  try {
    if (file) bundle.Write(file, tvx::fhir::Bundle::Layout::Indented);
  } catch (...) {
    removeHalf();
    // Passes the first error on unchanged, so the caller sees why the bundle could not be written.
    throw;
  }
  file << "\n";
  // Closed before the test, because the last buffered bytes are written only now and a full disk
  // may not show earlier.
  file.close();
  if (!file) {
    removeHalf();
    throw Failure{"cannot write " + path};
  }
}

// What identifies the patient to the uploader. The system is made from the list's identity, so
// run.listId must already be set.
tvx::fhir::PatientMatch Match(const User& u, const FhirRun& run) {
  const std::string code = tvx::fhir::CanonicalCode(u.entry.Code());
  return {code, tvx::fhir::PatientSystem(run.listId), code, Utf8(u.entry.Name())};
}

// The one user of a code: two users under one code (a damaged list) are two people, and neither
// is taken for the other.
User FindOne(const std::vector<User>& users, const std::string& code) {
  // The pointers lead into the caller's vector, which stays unchanged here; the user is copied on
  // return.
  std::vector<const User*> found;
  for (const User& u : users) {
    if (tvx::CodesMatch(code, u.entry.Code())) found.push_back(&u);
  }
  if (found.empty()) throw Failure{"no user has the access code " + code};
  // Only the first two holders are named, even if there are more.
  if (found.size() > 1) {
    throw Failure{"users " + std::to_string(found[0]->number) + " and " + std::to_string(found[1]->number) +
                  " both have the access code " + code + ": neither is exported"};
  }
  return *found[0];
}

std::string CountsText(const tvx::fhir::UploadCounts& c) {
  return std::to_string(c.created) + " created, " + std::to_string(c.existing) + " already on the server, " +
         std::to_string(c.refused) + " refused";
}

// Every user of the list, one bundle each; a patient that fails does not stop the others. Only a
// server that gives no answer ends the run, since every later patient would wait for it as long.
int ExportAllFhir(Store& store, const std::vector<User>& users, const FhirRun& run, const FhirOptions& o,
                  tvx::fhir::Uploader* uploader) {
  if (!o.out.empty()) {
    std::error_code ignored;
    // The error is ignored because the next line judges the result, whether the folder was there,
    // was made now or could not be made. Only the last level of the path is created, so its parent
    // must exist.
    std::filesystem::create_directory(o.out, ignored);
    if (!std::filesystem::is_directory(o.out)) throw Failure{"--out with --all wants a folder, not " + o.out};
  }
  // Bundles on standard output (one per line) keep it for themselves; the summary goes beside.
  std::ostream& summary = (uploader != nullptr || !o.out.empty()) ? std::cout : std::cerr;
  // Filled for the whole list before the first export. When users 3 and 7 share a code, user 3 is
  // then refused as well, which would be too late to find out on reaching user 7.
  std::map<std::string, std::vector<uint16_t>> holders;
  for (const User& u : users) holders[tvx::fhir::CanonicalCode(u.entry.Code())].push_back(u.number);
  std::vector<std::string> failed;
  bool stopped = false;
  for (const User& u : users) {
    const std::string code = tvx::fhir::CanonicalCode(u.entry.Code());
    const std::string shown = code.empty() ? "user " + std::to_string(u.number) : code;
    // Records one patient as failed. An empty reason prints no error line, for cases where the
    // reason has been given elsewhere, but the patient still appears in the summary and in the
    // count.
    auto fail = [&](const std::string& why) {
      if (!why.empty()) std::cerr << "tensiovex-export: " << shown << ": " << why << "\n";
      summary << shown << ": not " << (uploader != nullptr ? "sent" : "exported") << "\n";
      failed.push_back(shown);
    };
    // After a server that gave no answer, the remaining patients are still listed as not sent, so
    // the totals cover the whole list.
    if (stopped) {
      fail("");
      continue;
    }
    // Stands before the test for shared codes: users without a code all fall under the same empty
    // key and would otherwise be reported as holding one code together.
    if (code.empty()) {
      fail("the user has no access code (a damaged list)");
      continue;
    }
    if (const auto& numbers = holders[code]; numbers.size() > 1) {
      fail("users " + std::to_string(numbers[0]) + " and " + std::to_string(numbers[1]) +
           " both have this access code: neither is exported");
      continue;
    }
    try {
      const tvx::fhir::Bundle bundle = PatientBundle(store, u, run, shown + ": ");
      const size_t results = bundle.MeasurementCount();
      std::string where;
      // --out and --post may be used together: the bundle is then written to its file first and
      // uploaded from memory after that. Standard output gets bundles only when neither is given.
      if (!o.out.empty()) {
        where = (std::filesystem::path(o.out) / (code + ".json")).string();
        WriteBundleFile(where, bundle);
      } else if (uploader == nullptr) {
        PrintBundle(bundle, tvx::fhir::Bundle::Layout::OneLine);
      }
      if (uploader == nullptr) {
        summary << shown << ": " << results << " result" << (results == 1 ? "" : "s")
                << (where.empty() ? "" : " in " + where) << "\n";
        continue;
      }
      tvx::fhir::UploadCounts counts;
      // Upload is handed standard error for its own messages, so a false result is recorded below
      // without a further reason.
      if (uploader->Upload(Match(u, run), bundle, summary, std::cerr, false, counts)) {
        summary << shown << ": " << CountsText(counts) << "\n";
      } else {
        fail("");
      }
    } catch (const Failure& f) {
      fail(f.message);
    } catch (const tvx::fhir::PostFailure& f) {
      fail(f.message);
      // An error the server did answer with leaves this false, and the next patient is tried. Once
      // it is true, no later patient reaches this line, so it cannot be reset.
      stopped = f.noAnswer;
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  // With 10 users of whom 2 failed, the line reads "10 patients: 8 sent, 2 not (" followed by the
  // two codes.
  summary << users.size() << " patient" << (users.size() == 1 ? "" : "s") << ": "
          << users.size() - failed.size() << (uploader != nullptr ? " sent" : " exported");
  if (!failed.empty()) {
    summary << ", " << failed.size() << " not (";
    for (size_t i = 0; i < failed.size(); ++i) summary << (i ? ", " : "") << failed[i];
    summary << ")";
  }
  summary << "\n";
  // One failed patient is enough for status 1, although the others were exported.
  return failed.empty() ? 0 : 1;
}

int ExportFhir(Store& store, const std::string& code, const FhirOptions& o) {
  // Equality catches both wrong cases: --all together with a code (true and true), and neither of
  // them (false and false).
  if (o.all == !code.empty()) throw Failure{"fhir wants an access code (CODE) or --all, one of the two"};
  FhirRun run;
  if (!o.since.empty()) run.since = Day(o.since, "--since");
  if (!o.until.empty()) run.until = Day(o.until, "--until");
  // Checked before the token, the list or the server is touched, so a wrong combination of options
  // has no effect.
  if (!o.post.empty() && o.bundle != "transaction") throw Failure{"--post sends a transaction bundle only"};
  run.type =
      o.bundle == "collection" ? tvx::fhir::BundleType::Collection : tvx::fhir::BundleType::Transaction;
  std::unique_ptr<tvx::fhir::Uploader> uploader;
  // The token and the uploader come before the list is read, so a problem with them ends the run
  // early. PostFailure becomes a Failure here, the type whose message main prints.
  try {
    std::optional<std::string> token;
    if (!o.tokenFile.empty()) token = tvx::fhir::ReadToken(o.tokenFile);
    if (!o.post.empty()) {
      uploader = std::make_unique<tvx::fhir::Uploader>(
          tvx::fhir::ServerOptions{o.post, token, std::chrono::seconds(o.timeout)}, std::cerr);
    }
  } catch (const tvx::fhir::PostFailure& f) {
    throw Failure{f.message};
  }

  const std::vector<User> users = store.Users();
  // Comes before ListIdentity, which may create the identity file: an unknown or shared code ends
  // the run without one. With --all there is no single user, and shared codes are handled for each
  // patient later.
  const std::optional<User> one = o.all ? std::nullopt : std::optional<User>(FindOne(users, code));
  try {
    run.listId = store.ListIdentity();
  } catch (const tvx::fhir::IdentityFailure& f) {
    throw Failure{f.message};
  }
  // The uploader stays owned here; the callee gets a plain pointer, where null means that nothing
  // is sent.
  if (o.all) return ExportAllFhir(store, users, run, o, uploader.get());

  const tvx::fhir::Bundle bundle = PatientBundle(store, *one, run, "");
  // The file is written even when the bundle is also sent, whereas standard output gets it only
  // without an upload.
  if (!o.out.empty()) {
    WriteBundleFile(o.out, bundle);
  } else if (!uploader) {
    PrintBundle(bundle, tvx::fhir::Bundle::Layout::Indented);
  }
  if (!uploader) return 0;
  try {
    tvx::fhir::UploadCounts counts;
    // False from the uploader gives status 1. An exception is turned into a Failure and ends with
    // the same status through main.
    return uploader->Upload(Match(*one, run), bundle, std::cout, std::cerr, true, counts) ? 0 : 1;
  } catch (const tvx::fhir::PostFailure& f) {
    throw Failure{f.message};
  }
}

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app{"tensiovex-export: the stored users, results and recordings as CSV, JSON or FHIR (read only)",
               "tensiovex-export"};
  tvx::platform::AddVersionFlag(app, "tensiovex-export");
  // Exactly one subcommand, which lets the choice at the end of main treat recording as the only
  // case left.
  app.require_subcommand(1);
  // The common options may stand on either side of the subcommand.
  app.fallthrough();
  std::string list = tvx::kUserListFileName;  // in the working folder unless given
  std::string workdir;                        // the data folder, as the programs find it, unless given
  std::vector<std::string> drives;
  app.add_option("--list", list, "the user list (default USER.NME in the working folder)");
  app.add_option("--workdir", workdir,
                 "the working folder, drive A: (default: the data folder tensiovex uses)");
  app.add_option("--drive", drives, "map a drive letter to a folder, X=FOLDER (repeatable)");
  bool csv = false, json = false;
  // All three table commands bind the same two flags. That works because only one subcommand is
  // accepted per run; code is shared in the same way.
  auto formats = [&](CLI::App* sub) {
    sub->add_flag("--csv", csv, "comma-separated values (the default)");
    sub->add_flag("--json", json, "JSON");
  };
  CLI::App* users = app.add_subcommand("users", "list the users");
  formats(users);
  std::string code;
  CLI::App* trend = app.add_subcommand("trend", "every stored result of a user");
  trend->add_option("CODE", code, "the user's access code")->required();
  formats(trend);
  uint16_t number = 0;
  CLI::App* recording = app.add_subcommand("recording", "the curves of one measurement and its analysis");
  recording->add_option("CODE", code, "the user's access code")->required();
  recording->add_option("NUMBER", number, "the measurement number (1-1280)")
      ->required()
      ->check(CLI::Range(1, 1280));
  formats(recording);
  FhirOptions fhir;
  CLI::App* fhirCommand =
      app.add_subcommand("fhir", "a user's stored results as a FHIR R4 Bundle, or sent to a server");
  // Not required, unlike in the other commands, because --all can take its place. ExportFhir
  // checks that exactly one of the two was given.
  fhirCommand->add_option("CODE", code, "the user's access code");
  fhirCommand->add_flag("--all", fhir.all, "every user of the list, one Bundle each");
  fhirCommand->add_option("--since", fhir.since, "the first day, YYYY-MM-DD")->type_name("DAY");
  fhirCommand->add_option("--until", fhir.until, "the last day, YYYY-MM-DD")->type_name("DAY");
  fhirCommand->add_option("--bundle", fhir.bundle, "transaction (the default) or collection")
      ->check(CLI::IsMember({"transaction", "collection"}));
  fhirCommand
      ->add_option(
          "--out", fhir.out,
          "write the bundle to FILE instead of standard output (with --all: a folder, CODE.json each)")
      ->type_name("FILE");
  // The option is kept because --token-file and --timeout name it in needs(): without --post both
  // are refused on the command line.
  CLI::Option* post =
      fhirCommand->add_option("--post", fhir.post, "send the transaction to the FHIR server at BASE_URL")
          ->type_name("BASE_URL");
  fhirCommand
      ->add_option("--token-file", fhir.tokenFile, "a file whose first line is the server's bearer token")
      ->type_name("FILE")
      ->needs(post);
  fhirCommand
      ->add_option("--timeout", fhir.timeout, "seconds the upload of one patient may take (default 60)")
      ->type_name("S")
      ->check(CLI::Range(1, 86400))
      ->needs(post);
  if (const auto status = tvx::tools::ParseCommandLine(app, argc, argv, "tensiovex-export", 1))
    return *status;
  // Neither flag means CSV, since only json is passed on; both together would be settled silently
  // in favour of JSON.
  if (csv && json) throw Failure{"choose --csv or --json, not both"};
  if (app.count("--workdir") == 0) {
    std::string error;
    const auto choice = tvx::platform::ChooseHostDataFolder(tvx::platform::DataFolderUse::ReadOnly, &error);
    if (!choice) throw Failure{error};
    workdir = choice->folder;
    // Standard output carries the data.
    if (!choice->note.empty()) std::cerr << "tensiovex-export: " << choice->note << "\n";
  }

  // Made once the working folder is settled, and before the Store, which keeps a reference to it.
  FileSystem fs(workdir);
  for (const std::string& d : drives) {
    // The length is tested before d[1] is read, and a length of 3 also means that the folder after
    // "=" is not empty.
    if (d.size() < 3 || d[1] != '=') throw Failure{"--drive wants X=FOLDER, not " + d};
    fs.MapDrive(d[0], d.substr(2));
  }
  // The plain default name is placed in the working folder, even when it was typed out with
  // --list. Any other name, such as OLD.NME, is used as given and so is relative to the current
  // folder.
  if (list == tvx::kUserListFileName) list = workdir + "/" + list;
  Store store(fs, list);
  if (*users) return ListUsers(store, json);
  if (*trend) return ExportTrend(store, code, json);
  if (*fhirCommand) {
    // libcurl's global setup has to precede its other calls. It is done only for this command,
    // since the others do not use the network.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return ExportFhir(store, code, fhir);
  }
  return ExportRecording(store, code, number, json);
} catch (const Failure& f) {
  // The message goes to standard error, so an export redirected to a file does not receive it as
  // data.
  std::cerr << "tensiovex-export: " << f.message << "\n";
  return 1;
} catch (const std::exception& e) {
  // Whatever else goes wrong ends with a message, never with an abort.
  std::cerr << "tensiovex-export: " << e.what() << "\n";
  return 1;
}
