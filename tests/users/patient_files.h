#pragma once
// What the tests of crashes, disk errors and shared folders need around the patients' files:
// a body run in a child process (a real process that may be killed), measurements whose file and
// trend entry carry the same seed, and a check of every record a folder holds, made the way a
// fresh program would find them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/measurement_file.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "platform/host.h"
#include "program/program.h"
#include "tests/test_host.h"
#include "tests/users/users_rig.h"

namespace tvx::testing {

struct ChildEnd {
  bool killed = false;  // by SIGKILL
  int status = -1;      // the exit status otherwise
};

// Runs `body` (returning an exit status) in a child process and waits for it.
template <typename F>
ChildEnd InChild(F&& body) {
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      status = body();
    } catch (...) {
      status = 99;
    }
    ::_exit(status);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  ChildEnd end;
  end.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
  end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return end;
}

// A program on a headless host over an existing folder (the folder is not removed with it).
struct FolderProgram : ProgramRig {
  FolderProgram(const TestFolder& folder, const std::string& script, FrontendMaker frontend = {})
      : ProgramRig(Options(folder, script, std::move(frontend))) {}
  // Runs `f` until it returns or the script runs out.
  template <typename F>
  void Run(F&& f) {
    (void)ProgramRig::Run(f);
  }

 private:
  static TestHostOptions Options(const TestFolder& folder, const std::string& script, FrontendMaker frontend) {
    TestHostOptions o = HostOptions(script);
    o.drive = folder.str();
    o.frontend = std::move(frontend);
    return o;
  }
};

// A measurement whose every pulse sample is `seed` and whose systolic value is 100 + seed, so
// that a trend entry and the file it names can be matched.
inline void SeededMeasurement(Program& p, uint8_t seed) {
  MeasurementRecord& r = p.record;
  r.ZeroOffset = 4;
  r.SampleCount = 200;
  r.PhonoCount = 300;
  for (uint16_t i = 0; i < r.SampleCount; ++i) {
    r.CuffPressure[i] = static_cast<uint8_t>(200 - i / 2);
    r.PulseWave[i] = seed;
  }
  for (uint16_t i = 0; i < r.PhonoCount; ++i) r.PhonoWave[i] = static_cast<uint8_t>(i);
  r.MeasuredAt = TimeStamp{91, 3, 5, 10, static_cast<uint8_t>(seed % 60)};
  r.Systolic = static_cast<uint16_t>(100 + seed);
  r.Diastolic = 70;
  r.MeanPressure = 90;
  r.PulseRate = static_cast<uint16_t>(60 + seed % 30);
  p.StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
}

// The measurements of one user's index, checked as the trend screen and Recupero would meet
// them: the header, every counted entry naming its own number, and the file of each entry there
// and whole, with the seed of its entry. Problems are appended to `damage`.
inline uint16_t CheckTrend(const std::filesystem::path& folder, const std::string& stem,
                           std::string& damage) {
  const std::filesystem::path index = folder / (stem + ".&D");
  if (!std::filesystem::exists(index)) return 0;
  const std::vector<uint8_t> bytes = ReadBytes(index);
  if (bytes.size() < kNewTrendIndexSize) {
    damage += "an index shorter than its header; ";
    return 0;
  }
  TrendIndexHeader header;
  std::vector<TrendEntry> entries;
  std::vector<uint8_t> padded = bytes;
  if (padded.size() < kTrendRecordSize) padded.resize(kTrendRecordSize, 0);
  if (!ParseTrendIndex(padded, header, entries) || entries.size() != header.count) {
    damage += "an index whose count names missing entries; ";
    return header.count;
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const TrendEntry& e = entries[k];
    if (e.MeasurementNumber != k + 1) damage += "entry " + std::to_string(k + 1) + " names another file; ";
    const std::filesystem::path file = folder / (stem + "." + Base36Extension(e.MeasurementNumber));
    auto record = std::make_unique<MeasurementRecord>();
    if (!std::filesystem::exists(file) ||
        ParseMeasurementFile(ReadBytes(file), *record) != MeasurementFileStatus::Ok) {
      damage += "entry " + std::to_string(k + 1) + " names a missing or damaged file; ";
      continue;
    }
    if (record->PulseWave[0] + 100 != e.Systolic) {
      damage += "entry " + std::to_string(k + 1) + " shows the results of another curve; ";
    }
  }
  // The trend's scales come from the entries stored, never from a measurement that is not.
  if (!entries.empty()) {
    TrendIndexHeader extremes;
    extremes.highestSystolic = extremes.highestPulseRate = 0;
    extremes.lowestDiastolic = extremes.lowestPulseRate = UINT16_MAX;
    for (const TrendEntry& e : entries) {
      extremes.highestSystolic = std::max(extremes.highestSystolic, e.Systolic);
      extremes.lowestDiastolic = std::min(extremes.lowestDiastolic, e.Diastolic);
      extremes.highestPulseRate = std::max(extremes.highestPulseRate, e.PulseRate);
      extremes.lowestPulseRate = std::min(extremes.lowestPulseRate, e.PulseRate);
    }
    if (header.highestSystolic != extremes.highestSystolic || header.lowestDiastolic != extremes.lowestDiastolic ||
        header.highestPulseRate != extremes.highestPulseRate || header.lowestPulseRate != extremes.lowestPulseRate) {
      damage += "the header's extremes are not those of the stored entries; ";
    }
  }
  return header.count;
}

// USER.NME as measure finds users: every record counted is reached through its bucket's chain
// under its own number, no code is there twice, and each of `present` is found with its name.
// Returns the codes found.
inline std::set<std::string> CheckUsers(const TestFolder& folder, const std::vector<std::string>& present,
                                        std::string& damage) {
  std::set<std::string> codes;
  const std::filesystem::path path = folder.path() / kUserListFileName;
  if (!std::filesystem::exists(path)) {
    if (!present.empty()) damage += "the user list is gone; ";
    return codes;
  }
  if (std::filesystem::file_size(path) < kUserRecordSize) {
    damage += "a user list shorter than its header; ";
    return codes;
  }
  platform::FileSystem fs(folder.str());
  platform::File f = fs.Open(kUserListFileName, false);
  UserListHeader h;
  if (!ReadHeader(f, h)) damage += "a user list header that cannot be read; ";
  const uint16_t count = h.Count();
  for (uint16_t n = 1; n <= count; ++n) {
    UserEntry e;
    if (!ReadEntry(f, n, e)) damage += "a user that cannot be read; ";
    const std::string code = e.Code();
    uint16_t head = h.Head(CodeBucket(code));
    const ChainWalk walk = FollowChain(f, head, count, code);
    if (walk.found != n) damage += "user " + code + " cannot be found by its code; ";
    for (const std::string& other : codes) {
      if (CodesMatch(other, code)) damage += "code " + code + " is there twice; ";
    }
    codes.insert(code);
    if (e.Name() != "Paziente " + code) damage += "user " + code + " has lost its name; ";
  }
  for (const std::string& c : present) {
    if (codes.count(c) == 0) damage += "user " + c + " is lost; ";
  }
  return codes;
}

}  // namespace tvx::testing
