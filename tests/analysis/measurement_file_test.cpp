/*
 * Checks the writer and the parser of stored recordings against each other and against bytes
 * spelled out by hand. One small record fixes the byte layout, and its serialised form is also the
 * base from which several of the bad inputs are cut or patched. Round trips cover the full and the
 * empty sizes. Rejected inputs must give a particular status and leave the checked fields of the
 * target record unchanged. The last test builds a file at the limits without using the writer.
 */
#include "formats/measurement_file.h"

#include <gtest/gtest.h>

#include <memory>

namespace tvx {
namespace {

// The two counts differ, 3 and 2, so mixing them up would show. Serialised, the counts sit at
// bytes 1, 6 and 11; UnreadableFilesLeaveTheRecordAlone relies on those offsets, so changing the
// sizes here breaks its cases.
std::unique_ptr<MeasurementRecord> SmallRecord() {
  auto r = std::make_unique<MeasurementRecord>();
  r->ZeroOffset = 7;
  r->SampleCount = 3;
  r->CuffPressure[0] = 0xC8;
  r->CuffPressure[1] = 0xC7;
  r->CuffPressure[2] = 0xC6;
  r->PulseWave[0] = 0x80;
  r->PulseWave[1] = 0x81;
  r->PulseWave[2] = 0x7F;
  r->PhonoCount = 2;
  r->PhonoWave[0] = 0x10;
  r->PhonoWave[1] = 0xFF;
  return r;
}

TEST(MeasurementFile, WritesTheStoredLayout) {
  const auto bytes = SerialiseMeasurementFile(*SmallRecord());
  // The offset byte is followed by three blocks, each led by a 16-bit count with the low byte
  // first: 1 + 5 + 5 + 4 = 15 bytes. The pulse block repeats the sample count.
  const std::vector<uint8_t> expected{7, 3, 0, 0xC8, 0xC7, 0xC6, 3, 0, 0x80, 0x81, 0x7F, 2, 0, 0x10, 0xFF};
  EXPECT_EQ(bytes, expected);
}

TEST(MeasurementFile, RoundTripsFullCapacity) {
  auto r = std::make_unique<MeasurementRecord>();
  r->ZeroOffset = 4;
  r->SampleCount = MeasurementRecord::kSampleCapacity;
  r->PhonoCount = MeasurementRecord::kPhonoCapacity;
  // The two patterns differ at every index, since 6i + 1 is odd and so never a multiple of 256;
  // swapped curves cannot pass.
  for (std::size_t i = 0; i < r->CuffPressure.size(); ++i) {
    r->CuffPressure[i] = static_cast<uint8_t>(i * 7);
    r->PulseWave[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  for (std::size_t i = 0; i < r->PhonoWave.size(); ++i) r->PhonoWave[i] = static_cast<uint8_t>(i * 3);
  const auto bytes = SerialiseMeasurementFile(*r);
  // 1 offset byte, three 2-byte counts, twice 2,900 samples and 8,700 phono samples make 14,507
  // bytes.
  ASSERT_EQ(bytes.size(), kMaxMeasurementFileSize);

  auto back = std::make_unique<MeasurementRecord>();
  ASSERT_EQ(ParseMeasurementFile(bytes, *back), MeasurementFileStatus::Ok);
  EXPECT_EQ(back->ZeroOffset, 4);
  EXPECT_EQ(back->SampleCount, r->SampleCount);
  EXPECT_EQ(back->PhonoCount, r->PhonoCount);
  EXPECT_EQ(back->CuffPressure, r->CuffPressure);
  EXPECT_EQ(back->PulseWave, r->PulseWave);
  EXPECT_EQ(back->PhonoWave, r->PhonoWave);
  EXPECT_EQ(SerialiseMeasurementFile(*back), bytes);
}

TEST(MeasurementFile, EmptyCurvesRoundTrip) {
  auto r = std::make_unique<MeasurementRecord>();
  const auto bytes = SerialiseMeasurementFile(*r);
  // The leading 4 is the zero offset of a default record; the six zeros are the three counts.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0}));
  auto back = std::make_unique<MeasurementRecord>();
  // A stale count shows that the parser really stores zero and does not just skip an empty block.
  back->SampleCount = 9;
  ASSERT_EQ(ParseMeasurementFile(bytes, *back), MeasurementFileStatus::Ok);
  EXPECT_EQ(back->SampleCount, 0);
  EXPECT_EQ(back->PhonoCount, 0);
}

TEST(MeasurementFile, UnreadableFilesLeaveTheRecordAlone) {
  const auto good = SerialiseMeasurementFile(*SmallRecord());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    MeasurementFileStatus status;
  };
  // The good file with the 16-bit count at `at` replaced.
  auto with = [&](std::size_t at, uint16_t count) {
    auto b = good;
    b[at] = static_cast<uint8_t>(count & 0xFF);
    b[at + 1] = static_cast<uint8_t>(count >> 8);
    return b;
  };
  // Some inputs break two rules, and the expected status fixes which check comes first: the 2901,
  // 0xFFFF and 8701 counts also lack their data, yet must report BlockTooLong, so the limit is
  // tested before the bytes that remain.
  const std::vector<Case> cases{
      {"empty", {}, MeasurementFileStatus::Truncated},
      {"zero offset only", {4}, MeasurementFileStatus::Truncated},
      {"half a count", {4, 3}, MeasurementFileStatus::Truncated},
      {"short cuff block", {4, 3, 0, 1, 2}, MeasurementFileStatus::Truncated},
      {"no pulse count", {4, 1, 0, 9}, MeasurementFileStatus::Truncated},
      {"short phono block", std::vector<uint8_t>(good.begin(), good.end() - 1),
       MeasurementFileStatus::Truncated},
      {"no phono count", std::vector<uint8_t>(good.begin(), good.begin() + 11),
       MeasurementFileStatus::Truncated},
      {"cuff block 2901", {4, 0x55, 0x0B}, MeasurementFileStatus::BlockTooLong},
      {"cuff count 0xFFFF", {4, 0xFF, 0xFF}, MeasurementFileStatus::BlockTooLong},
      {"pulse shorter", with(6, 2), MeasurementFileStatus::LengthMismatch},
      {"pulse longer", with(6, 4), MeasurementFileStatus::LengthMismatch},
      {"phono block 8701", with(11, 8701), MeasurementFileStatus::BlockTooLong},
  };
  for (const auto& c : cases) {
    auto r = SmallRecord();
    // No input starts with 99, so a parser that stored the offset before finding the fault would
    // be caught.
    r->ZeroOffset = 99;
    EXPECT_EQ(ParseMeasurementFile(c.bytes, *r), c.status) << c.what;
    EXPECT_EQ(r->ZeroOffset, 99) << c.what;
    EXPECT_EQ(r->SampleCount, 3) << c.what;
    EXPECT_FALSE(MeasurementFileStatusText(c.status).empty());
  }
}

TEST(MeasurementFile, CapacityBlocksAreAccepted) {
  std::vector<uint8_t> bytes{4, 0x54, 0x0B};  // 2,900 samples
  // resize fills only the added bytes, so the header stays intact and each block gets its own
  // value: 1, 2, then 3.
  bytes.resize(3 + 2900, 1);
  bytes.push_back(0x54);
  bytes.push_back(0x0B);
  bytes.resize(bytes.size() + 2900, 2);
  bytes.push_back(0xFC);  // 8,700 = 0x21FC
  bytes.push_back(0x21);
  bytes.resize(bytes.size() + 8700, 3);
  bytes.push_back(0xAA);  // a trailing byte is not part of any block
  auto r = std::make_unique<MeasurementRecord>();
  ASSERT_EQ(ParseMeasurementFile(bytes, *r), MeasurementFileStatus::Ok);
  EXPECT_EQ(r->SampleCount, 2900);
  EXPECT_EQ(r->PhonoCount, 8700);
  EXPECT_EQ(r->PhonoWave[8699], 3);
}

}  // namespace
}  // namespace tvx
