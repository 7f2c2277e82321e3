// Salva end to end on a headless program: the measurement files and the trend index byte by
// byte, the windows of 84 entries, the 1,280 limit, the messages, and saves that fail part-way.
#include "users/storage.h"

#include <gtest/gtest.h>

#include "formats/measurement_file.h"
#include "platform/png_writer.h"
#include "tests/users/users_rig.h"
#include "users/users.h"

namespace tvx {
namespace {

using testing::ReadBytes;
using testing::UsersRig;
using testing::WriteBytes;

constexpr char kStem[] = "LQ";  // the stem of the code "AB"

struct Results {
  uint16_t sys, dia, mean, rate;
};

void FillRecord(MeasurementRecord& r, Results v, uint8_t seed = 1) {
  r.ZeroOffset = 4;
  r.SampleCount = 300;
  r.PhonoCount = 900;
  for (uint16_t i = 0; i < r.SampleCount; ++i) {
    r.CuffPressure[i] = static_cast<uint8_t>(200 - i / 2);
    r.PulseWave[i] = static_cast<uint8_t>(i * seed);
  }
  for (uint16_t i = 0; i < r.PhonoCount; ++i) r.PhonoWave[i] = static_cast<uint8_t>(i * 7 + seed);
  r.MeasuredAt = TimeStamp{91, 3, 5, 10, static_cast<uint8_t>(seed)};
  r.Systolic = v.sys;
  r.Diastolic = v.dia;
  r.MeanPressure = v.mean;
  r.PulseRate = v.rate;
}

// A rig whose user "AB" (user 1) is selected, with its data in A:\PAZ\ROSSI, and a new
// measurement in memory.
struct SaveRig : UsersRig {
  explicit SaveRig(const std::string& script) : UsersRig(script) {
    WriteUsers({"AB"}, 1);
    {
      platform::File f = store::OpenUserListFile(fs(), 160, 50);
      UserEntry e;
      EXPECT_TRUE(ReadEntry(f, 1, e));
      e.SetDirectoryText("A:\\PAZ\\ROSSI");
      EXPECT_TRUE(WriteEntry(f, 1, e));
    }
    Select(1, 1);
    NewMeasurement({120, 80, 93, 72});
  }
  void NewMeasurement(Results v, uint8_t seed = 1) {
    FillRecord(p().record, v, seed);
    p().StatusFlags = status::MeasurementValid | status::MeasurementUnsaved;
  }
  std::filesystem::path dir() const { return path("PAZ/ROSSI"); }
  std::filesystem::path file(const std::string& ext) const {
    return dir() / (std::string(kStem) + "." + ext);
  }
  std::vector<uint8_t> index() const { return ReadBytes(file("&D")); }
  bool unsaved() { return p().StatusFlags & status::MeasurementUnsaved; }
  End Save() {
    return Run([](Program& q) { RunSave(q); });
  }
};

uint16_t Word(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// An index of `count` entries, as earlier saves would have left it.
void WriteIndex(const std::filesystem::path& path, uint16_t count) {
  std::vector<uint8_t> b(15u * (count + 1u), 0);
  TrendIndexHeader h{count, 150, 60, 90, 50};
  h.Encode(std::span<uint8_t, 15>(b.data(), 15));
  for (uint16_t k = 1; k <= count; ++k) {
    TrendEntry e{100, 70, 80, 60, TimeStamp{90, 1, 1, 8, 0}, k};
    e.Encode(std::span<uint8_t, 15>(b.data() + 15u * k, 15));
  }
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path, b);
}

TEST(Save, FirstSaveCreatesTheIndexAndMeasurementOne) {
  SaveRig rig("key s\n");
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  EXPECT_FALSE(rig.unsaved());
  EXPECT_TRUE(rig.p().StatusFlags & status::MeasurementValid);
  // Index: the header with the first measurement's extremes, then entry 1.
  const std::vector<uint8_t> expected = {1,   0, 120, 0, 80, 0, 72, 0, 72, 0, 0, 0,  0, 0, 0,  //
                                         120, 0, 80,  0, 93, 0, 72, 0, 91, 3, 5, 10, 1, 1, 0};
  EXPECT_EQ(rig.index(), expected);
  EXPECT_EQ(ReadBytes(rig.file("01")), SerialiseMeasurementFile(rig.p().record));
  EXPECT_EQ(rig.p().users.MeasurementNumber, 1);
}

TEST(Save, NewIndexIsTenBytes) {
  SaveRig rig("");
  TrendIndexOpen opened{};
  platform::File f = OpenOrCreateTrendIndex(rig.p(), &opened);
  EXPECT_EQ(opened, TrendIndexOpen::Opened);
  f.Close();
  EXPECT_EQ(rig.index(), (std::vector<uint8_t>{0, 0, 120, 0, 80, 0, 72, 0, 72, 0}));
  EXPECT_TRUE(rig.p().StatusFlags & status::NoTrendData);
  EXPECT_EQ(rig.p().users.trend.newestIndex, -1);
}

TEST(Save, TheEightyFourthAndEightyFifthEntries) {
  SaveRig rig("key s\nkey s\n");
  WriteIndex(rig.file("&D"), 83);
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  rig.NewMeasurement({125, 82, 95, 70}, 2);
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  const std::vector<uint8_t> b = rig.index();
  ASSERT_EQ(b.size(), 15u * 86u);
  EXPECT_EQ(Word(b, 0), 85);
  EXPECT_EQ(Word(b, 1260 + 13), 84);     // entry 84 completes window 0
  EXPECT_EQ(Word(b, 85 * 15 + 13), 85);  // entry 85 opens window 1
  EXPECT_EQ(Word(b, 85 * 15), 125);
  EXPECT_TRUE(std::filesystem::exists(rig.file("2C")));  // 84 = 2 * 36 + 12
  EXPECT_TRUE(std::filesystem::exists(rig.file("2D")));
  // The trend screen finds entry 85 as the first of window 1.
  platform::File f = OpenLastTrendWindow(rig.p());
  const TrendReaderState& t = rig.p().users.trend;
  EXPECT_EQ(t.lastWindow, 1);
  EXPECT_EQ(t.newestIndex, 0);
  EXPECT_EQ(t.currentWindow, 1);
  EXPECT_EQ(t.window.Entry(0).MeasurementNumber, 85);
  EXPECT_EQ(TrendEntry::Decode(t.window.Slot(0)).MeasurementNumber, 84);
  ASSERT_TRUE(ReadTrendWindow(rig.p(), f, 0, 83));
  EXPECT_EQ(t.window.Entry(83).MeasurementNumber, 84);
  EXPECT_EQ(TrendIndexHeader::Decode(t.window.Slot(0)).count, 85);
}

TEST(Save, MeasurementTwelveEightyIsTheLast) {
  SaveRig rig("key s\nkey s\nkey Space\n");
  WriteIndex(rig.file("&D"), 1279);
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  EXPECT_FALSE(rig.unsaved());
  EXPECT_TRUE(std::filesystem::exists(rig.file("ZK")));
  EXPECT_EQ(Word(rig.index(), 0), 1280);
  const std::vector<uint8_t> before = rig.index();
  rig.NewMeasurement({120, 80, 93, 72}, 3);
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);  // the usage-limit box took the Space
  EXPECT_TRUE(rig.unsaved());
  EXPECT_EQ(rig.index(), before);
  std::size_t files = 0;
  // (Hidden files are the locks of the shared folder.)
  for (const auto& e : std::filesystem::directory_iterator(rig.dir()))
    files += e.is_regular_file() && e.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 2u);  // the index and ZK
}

TEST(Save, HeaderExtremesFollowTheSavedValues) {
  SaveRig rig("key s\nkey s\nkey s\n");
  const Results saves[] = {{120, 80, 93, 72}, {110, 85, 90, 60}, {130, 70, 95, 80}};
  const uint16_t expected[][4] = {{120, 80, 72, 72}, {120, 80, 72, 60}, {130, 70, 80, 60}};
  for (int i = 0; i < 3; ++i) {
    rig.NewMeasurement(saves[i], static_cast<uint8_t>(i + 1));
    ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
    const std::vector<uint8_t> b = rig.index();
    EXPECT_EQ(Word(b, 2), expected[i][0]) << i;
    EXPECT_EQ(Word(b, 4), expected[i][1]) << i;
    EXPECT_EQ(Word(b, 6), expected[i][2]) << i;
    EXPECT_EQ(Word(b, 8), expected[i][3]) << i;
  }
}

TEST(Save, RefusalsStoreNothing) {
  struct Case {
    const char* what;
    uint8_t flags;
    const char* script;
    bool writeProtected;
    const char* directory;
  } cases[] = {
      {"no user selected", status::NoUserSelected | status::MeasurementUnsaved, "key Space\n", false,
       nullptr},
      {"already saved", status::MeasurementValid, "key Space\n", false, nullptr},
      {"nothing to save", 0, "key Space\n", false, nullptr},
      {"answer other than S", status::MeasurementValid | status::MeasurementUnsaved, "key n\n", false,
       nullptr},
      {"write-protected drive", status::MeasurementValid | status::MeasurementUnsaved, "key S\nkey Space\n",
       true, nullptr},
      {"drive not ready", status::MeasurementValid | status::MeasurementUnsaved, "key S\nkey Space\n", false,
       "Q:\\X"},
  };
  for (const Case& c : cases) {
    SaveRig rig(c.script);
    if (c.directory != nullptr) {
      platform::File f = store::OpenUserListFile(rig.fs(), 160, 50);
      UserEntry e;
      EXPECT_TRUE(ReadEntry(f, 1, e));
      e.SetDirectoryText(c.directory);
      EXPECT_TRUE(WriteEntry(f, 1, e));
    }
    rig.fs().SetWriteProtected('A', c.writeProtected);
    rig.p().StatusFlags = c.flags;
    ASSERT_EQ(rig.Save(), UsersRig::End::Returned) << c.what;
    EXPECT_EQ(rig.p().StatusFlags & status::MeasurementUnsaved, c.flags & status::MeasurementUnsaved)
        << c.what;
    EXPECT_FALSE(std::filesystem::exists(rig.file("&D"))) << c.what;
    EXPECT_FALSE(std::filesystem::exists(rig.file("01"))) << c.what;
  }
}

// The status lines of a save and the two lines of a disk failure are written in white over the
// strip they clear.
TEST(Save, StatusAndFailureLinesAreVisible) {
  testing::TestFolder shots;
  const std::string shot = shots.str() + "/failure.png";
  SaveRig rig("snap " + shot + "\nkey Space\n");
  Program& p = rig.p();
  const auto lit = [](const platform::Framebuffer& fb, int y) {
    int n = 0;
    for (int row = y; row < y + 14; ++row) {
      for (int x = 190; x < 190 + 408; ++x) n += fb.at(x, row) == 15;
    }
    return n;
  };
  p.screen.PanelOrigin = Point{190, 40};
  ShowStatusLine(p.screen, "  Salvataggio O.K.&");
  EXPECT_GT(lit(rig.host->screen(), 140), 50);
  ASSERT_EQ(rig.Run([](Program& q) {
    platform::File none;
    ReportWriteFailure(q, none, false);
  }),
            UsersRig::End::Returned);
  platform::Framebuffer fb;
  ASSERT_TRUE(platform::ReadPng(shot, &fb));
  EXPECT_GT(lit(fb, 126), 50);  // "Errore ! Disco pieno o difettoso", one line higher
  EXPECT_GT(lit(fb, 140), 50);  // "  Un tasto per proseguire!"
  EXPECT_EQ(lit(rig.host->screen(), 126) + lit(rig.host->screen(), 140), 0);  // both cleared after the key
}

TEST(Save, MessageBoxWaitsAtItsPlace) {
  // The "no user" box stands at (190, 100) while it waits for its key.
  SaveRig rig("");
  rig.p().StatusFlags = status::NoUserSelected;
  ASSERT_EQ(rig.Save(), UsersRig::End::ScriptEnded);
  EXPECT_EQ(rig.host->screen().at(190, 100), 15);
  EXPECT_EQ(rig.host->screen().at(190 + 48 * 8 - 1, 100 + 4 * 14 - 1), 15);
}

// Every change of the disk that a save makes, failed in turn (alone, or with every change after
// it): a save either counts whole or not at all. When it does not, the measurement stays unsaved,
// the index gains no entry, no part of its file is left, and a repeated save on a disk that works
// again gets the same number.
void CheckFailures(uint16_t earlier, bool failFromThenOn, bool withTable) {
  // The clinical table is posted first when its template is there.
  const auto prepare = [&](SaveRig& r) {
    if (earlier > 0) WriteIndex(r.file("&D"), earlier);
    if (withTable) WriteBytes(r.path("PATIENT.TAB"), std::vector<uint8_t>(5000, ' '));
  };
  // How many changes a good save makes.
  int64_t changes = 0;
  {
    SaveRig good("key s\n");
    prepare(good);
    const int64_t start = good.fs().changeCount();
    ASSERT_EQ(good.Save(), UsersRig::End::Returned);
    changes = good.fs().changeCount() - start;
    ASSERT_FALSE(good.unsaved());
  }
  const std::string number = Base36Extension(static_cast<uint16_t>(earlier + 1));
  int failedSaves = 0;
  for (int64_t k = 0; k < changes; ++k) {
    SCOPED_TRACE(::testing::Message()
                 << "earlier " << earlier << ", change " << k << (failFromThenOn ? " on" : " only")
                 << (withTable ? ", with table" : ""));
    // One failure report when one change fails; at most one per file when all fail from then on.
    SaveRig rig(failFromThenOn ? "key s\nkey Space\nkey Space\nkey Space\n" : "key s\nkey Space\nkey s\n");
    prepare(rig);
    const std::vector<uint8_t> before = earlier > 0 ? rig.index() : std::vector<uint8_t>{};
    const int64_t at = rig.fs().changeCount() + k;
    if (failFromThenOn) {
      rig.fs().FailChangesFrom(at);
    } else {
      rig.fs().FailOneChange(at);
    }
    ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
    EXPECT_TRUE(rig.p().StatusFlags & status::MeasurementValid);
    const std::vector<uint8_t> whole = SerialiseMeasurementFile(rig.p().record);
    const std::vector<uint8_t> after =
        std::filesystem::exists(rig.file("&D")) ? rig.index() : std::vector<uint8_t>{};
    if (!rig.unsaved()) {
      // A change the save could do without (a directory the table wanted, say).
      EXPECT_EQ(ReadBytes(rig.file(number)), whole);
      EXPECT_EQ(Word(after, 0), earlier + 1);
      continue;
    }
    ++failedSaves;
    if (earlier > 0) {
      ASSERT_GE(after.size(), before.size());
      EXPECT_EQ(
          std::vector<uint8_t>(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.size())),
          before);
    } else if (!after.empty()) {
      EXPECT_EQ(Word(after, 0), 0);  // a new, empty index at most
    }
    if (failFromThenOn) {
      // A disk that refuses everything from then on cannot even take the failed file away; it
      // holds nothing or all of it, never a part, and no entry names it.
      if (std::filesystem::exists(rig.file(number))) {
        const std::vector<uint8_t> left = ReadBytes(rig.file(number));
        EXPECT_TRUE(left.empty() || left == whole);
      }
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(rig.file(number)));
    ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
    EXPECT_FALSE(rig.unsaved());
    EXPECT_EQ(ReadBytes(rig.file(number)), whole);
    EXPECT_EQ(Word(rig.index(), 0), earlier + 1);
    EXPECT_EQ(rig.index().size(), 15u * (earlier + 2u));
  }
  // At least the creation and the write of the file and the two writes of the index count.
  EXPECT_GE(failedSaves, 4);
}

TEST(Save, FailedWritesLoseNothingAndCountNothing) {
  for (const uint16_t earlier : {0, 2, 84}) {
    for (const bool withTable : {false, true}) {
      CheckFailures(earlier, false, withTable);
      CheckFailures(earlier, true, withTable);
    }
  }
}

TEST(Load, StoredMeasurementComesBack) {
  SaveRig rig("key s\n");
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  const MeasurementRecord saved = rig.p().record;
  platform::File f = OpenLastTrendWindow(rig.p());
  f.Close();
  const TrendEntry entry = rig.p().users.trend.window.Entry(0);
  EXPECT_EQ(entry.MeasurementNumber, 1);
  auto into = std::make_unique<MeasurementRecord>();
  ASSERT_TRUE(LoadMeasurement(rig.p(), entry, *into));
  EXPECT_EQ(into->SampleCount, saved.SampleCount);
  EXPECT_EQ(into->PhonoCount, saved.PhonoCount);
  EXPECT_EQ(into->CuffPressure, saved.CuffPressure);
  EXPECT_EQ(into->PulseWave, saved.PulseWave);
  EXPECT_EQ(into->PhonoWave, saved.PhonoWave);
  EXPECT_EQ(into->MeasuredAt.minute, saved.MeasuredAt.minute);
  EXPECT_EQ(into->MeasuredAt.day, 5);
}

TEST(Load, MissingOrDamagedFilesAreRefused) {
  SaveRig rig("key s\n");
  ASSERT_EQ(rig.Save(), UsersRig::End::Returned);
  const std::vector<uint8_t> indexBefore = rig.index();
  TrendEntry entry{120, 80, 93, 72, TimeStamp{91, 3, 5, 10, 0}, 1};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: the file is removed
  } cases[] = {
      {"file removed", {}},
      {"cuff block longer than the curve", {4, 0xB8, 0x0B, 1, 2, 3}},  // 3,000 samples claimed
      {"truncated", {4, 10, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty()) {
      std::filesystem::remove(rig.file("01"));
    } else {
      WriteBytes(rig.file("01"), c.bytes);
    }
    auto into = std::make_unique<MeasurementRecord>();
    into->SampleCount = 7;
    into->MeasuredAt.minute = 59;
    const uint64_t beeps = rig.host->beepCount();
    EXPECT_FALSE(LoadMeasurement(rig.p(), entry, *into)) << c.what;
    EXPECT_EQ(rig.host->beepCount(), beeps + 1) << c.what;
    EXPECT_EQ(into->SampleCount, 7) << c.what;
    EXPECT_EQ(into->MeasuredAt.minute, 59) << c.what;
    EXPECT_EQ(rig.index(), indexBefore) << c.what;
  }
}

TEST(UserPaths, BuiltFromTheEntryAndCreatedLevelByLevel) {
  struct Case {
    const char* directory;
    const char* code;
    const char* path;
  } cases[] = {
      {"A:\\PAZ\\ROSSI", "AB", "A:\\PAZ\\ROSSI\\LQ.&D"},
      {"A", "AB", "A:LQ.&D"},                                         // a bare drive letter
      {"A:\\PAZ ROSSI", "AB", "A:\\PAZ\\LQ.&D"},                      // cut at the blank
      {"A:\\UNO\\DUE\\", "ABCDEFGHI", "A:\\UNO\\DUE\\LQV05AFK.P&D"},  // the ninth character after the dot
  };
  for (const Case& c : cases) {
    UsersRig rig;
    rig.WriteUsers({c.code}, 1);
    {
      platform::File f = store::OpenUserListFile(rig.fs(), 160, 50);
      UserEntry e;
      EXPECT_TRUE(ReadEntry(f, 1, e));
      e.SetDirectoryText(c.directory);
      EXPECT_TRUE(WriteEntry(f, 1, e));
    }
    rig.Select(1, 1);
    Program& p = rig.p();
    ASSERT_TRUE(BuildUserPath(p)) << c.directory;
    AppendStem(p);
    p.CurrentPath += "&D";
    EXPECT_EQ(p.CurrentPath, c.path);
    EnsureDirectories(p);
    const std::string dos = c.path;
    const std::string dirPart = dos.substr(0, dos.rfind('\\') == std::string::npos ? 0 : dos.rfind('\\'));
    if (dirPart.size() > 2) {
      EXPECT_TRUE(rig.fs().IsDirectory(dirPart)) << c.path;
    }
  }
  // No entry to read: no name at all.
  UsersRig none;
  none.Select(3, 0);
  EXPECT_FALSE(BuildUserPath(none.p()));
}

}  // namespace
}  // namespace tvx
