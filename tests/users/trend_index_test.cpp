// The trend index format: records, windows and the position of the newest entry.
#include "formats/trend_index.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(TrendIndexFormat, RecordsByteByByte) {
  TrendRecordBytes b{};
  TrendEntry{0x0102, 80, 93, 72, TimeStamp{91, 12, 31, 23, 59}, 1280}.Encode(b);
  EXPECT_EQ(b, (TrendRecordBytes{0x02, 0x01, 80, 0, 93, 0, 72, 0, 91, 12, 31, 23, 59, 0x00, 0x05}));
  const TrendEntry e = TrendEntry::Decode(b);
  EXPECT_EQ(e.Systolic, 0x0102);
  EXPECT_EQ(e.MeasuredAt.minute, 59);
  EXPECT_EQ(e.MeasurementNumber, 1280);

  TrendRecordBytes h{};
  h.fill(0xEE);
  TrendIndexHeader header = TrendIndexHeader::Decode(h);
  header.count = 3;
  header.Encode(h);
  EXPECT_EQ(h[0], 3);
  EXPECT_EQ(h[14], 0xEE);  // the unused bytes are kept as read
}

TEST(TrendIndexFormat, ExtremesOnlyWiden) {
  MeasurementRecord r;
  r.Systolic = 120;
  r.Diastolic = 80;
  r.PulseRate = 70;
  TrendIndexHeader h = TrendIndexHeader::ForFirstMeasurement(r);
  EXPECT_EQ(h.NewFileBytes(), (std::array<uint8_t, 10>{0, 0, 120, 0, 80, 0, 70, 0, 70, 0}));
  r.Systolic = 110;  // lower: the highest stays
  r.Diastolic = 90;  // higher: the lowest stays
  r.PulseRate = 60;
  h.Include(r);
  EXPECT_EQ(h.highestSystolic, 120);
  EXPECT_EQ(h.lowestDiastolic, 80);
  EXPECT_EQ(h.highestPulseRate, 70);
  EXPECT_EQ(h.lowestPulseRate, 60);
}

TEST(TrendIndexFormat, NewestEntryPosition) {
  struct Case {
    uint16_t count;
    uint8_t window;
    int16_t index;
  } cases[] = {{0, 0, -1},   {1, 0, 0},      {84, 0, 83},    {85, 1, 0},
               {168, 1, 83}, {1280, 15, 19}, {65535, 15, 19}};  // a damaged count stays in 8 bits
  for (const Case& c : cases) {
    const TrendPosition p = PositionOfNewest(c.count);
    EXPECT_EQ(p.lastWindow, c.window) << c.count;
    EXPECT_EQ(p.newestIndex, c.index) << c.count;
  }
  EXPECT_EQ(TrendWindowOffset(1), 1260u);
  EXPECT_EQ(TrendWindowOffset(15), 18900u);
}

TEST(TrendIndexFormat, WholeIndexParsed) {
  std::vector<uint8_t> bytes(15 * 3, 0);
  TrendIndexHeader{2, 130, 70, 90, 60}.Encode(std::span<uint8_t, 15>(bytes.data(), 15));
  TrendEntry{120, 80, 93, 72, TimeStamp{91, 3, 5, 10, 0}, 1}.Encode(
      std::span<uint8_t, 15>(bytes.data() + 15, 15));
  TrendEntry{130, 70, 90, 90, TimeStamp{91, 3, 6, 10, 0}, 2}.Encode(
      std::span<uint8_t, 15>(bytes.data() + 30, 15));
  TrendIndexHeader h;
  std::vector<TrendEntry> entries;
  ASSERT_TRUE(ParseTrendIndex(bytes, h, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].MeasurementNumber, 2);
  // A count the file does not hold: the entries that are there, and a refusal.
  bytes.resize(15 * 2 + 7);
  EXPECT_FALSE(ParseTrendIndex(bytes, h, entries));
  EXPECT_EQ(entries.size(), 1u);
  // A new index of 10 bytes holds no entries.
  bytes.resize(10);
  bytes[0] = 0;
  EXPECT_TRUE(ParseTrendIndex(bytes, h, entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace tvx
