#include <array>
#include <optional>
#include <vector>

#include "formats/measure_config.h"
#include "measure/acquisition.h"
#include "measure/measure_menu.h"
#include "platform/timing.h"
#include "screen/widgets.h"
#include "users/user_texts.h"

namespace tvx {
namespace {

constexpr TextBlock kZeroInstruction{37, 4,
                                     "(1) Sgonfiate l'involucro di misura-&"
                                     "    zione, oppure staccatelo  dalla  &"
                                     "    unita' Tensiovex.               &"
                                     "(2) Fatto cio',premete un tasto.    &"};
constexpr TextBlock kZeroDone{24, 1, "Azzeramento completo &"};
// The area saved under the instruction is one character wider than the box: the restore also
// covers the time-out box the link may have drawn at the same place.
constexpr uint16_t kInstructionSavedWidth = 38;
constexpr uint16_t kInstructionLines = 4;

// Writes the zero offset alone into Measure.cfg, leaving its other bytes as they are: the file
// as it is now, under its lock (setup may be saving on another workstation), written whole in
// one crash-safe step. A missing file is not made here.
platform::FileSystem::Replaced StoreZeroOffset(Program& p, uint8_t value) {
  platform::FileSystem& fs = p.host.files();
  const platform::FileLock lock = fs.Lock(kConfigFileName, platform::FileSystem::LockMode::Exclusive);
  if (!lock.held()) return platform::FileSystem::Replaced::NotWritten;
  std::optional<std::vector<uint8_t>> bytes = fs.ReadWhole(kConfigFileName, kMeasureConfigReadLimit);
  if (!bytes) return platform::FileSystem::Replaced::NotWritten;
  EncodeZeroOffset(*bytes, value);
  return fs.ReplaceWhole(kConfigFileName, *bytes);
}

}  // namespace

uint8_t ZeroOffsetInForce(Program& p) {
  platform::File f = p.host.files().Open(kConfigFileName, false);
  // Only a whole file tells the offset; a short one leaves the offset read at the start.
  std::array<uint8_t, kMeasureConfigSize> raw{};
  if (f.ok() && f.Read(raw.data(), kMeasureConfigSize) == static_cast<int32_t>(kMeasureConfigSize)) {
    const AppConfig read = DecodeMeasureConfig(raw);
    p.config.zeroOffset = read.zeroOffset;
    p.config.raw[kZeroOffsetPosition] = read.raw[kZeroOffsetPosition];
  }
  return p.config.zeroOffset;
}

void ZeroPressure(Program& p) {
  Screen& s = p.screen;
  MeasurementRecord& r = p.record;
  s.PanelOrigin = kMessageOrigin;
  SaveMessageBoxArea(s, kInstructionLines, kInstructionSavedWidth);
  ShowMessageBox(s, kZeroInstruction, kInstructionLines, kZeroInstruction.width);
  p.host.WaitKey();
  // A window closed at the instruction is no word that the cuff is empty: no reading is taken.
  if (p.host.closeRequested()) {
    RestoreMessageBoxArea(s, kInstructionLines, kInstructionSavedWidth);
    s.PanelOrigin = Point{80, static_cast<int16_t>(4 * s.RowUnit)};
    return;
  }

  // A measurement in memory keeps the zero it was taken with: its pressures are read against
  // it, and it is the zero its file stores. The capture starts from the unit's zero in force
  // (the one in Measure.cfg), so that a reading that is not taken writes that zero back, not
  // the record's own (the start-up value, or that of a recalled measurement).
  const uint8_t measurementZero = r.ZeroOffset;
  r.ZeroOffset = ZeroOffsetInForce(p);
  CaptureZero(p);
  const uint8_t captured = r.ZeroOffset;
  if ((p.StatusFlags & status::MeasurementValid) != 0) r.ZeroOffset = measurementZero;

  if ((p.StatusFlags & status::AcquisitionFailed) == 0) {
    // The confirmation follows whenever the link worked, also when the reading was not taken
    // and the old offset stays. A value that could not be stored is not confirmed: Start reads
    // the offset back from the file, so the zeroing would be lost.
    const platform::FileSystem::Replaced stored = StoreZeroOffset(p, captured);
    RestoreMessageBoxArea(s, kInstructionLines, kInstructionSavedWidth);
    if (platform::Written(stored)) {
      p.config.zeroOffset = captured;
      p.config.raw[kZeroOffsetPosition] = captured;
      s.PanelOrigin = kMessageOrigin;
      SaveMessageBoxArea(s, kZeroDone.lines, kZeroDone.width);
      ShowMessageBox(s, kZeroDone, kZeroDone.lines, kZeroDone.width);
      p.host.Delay(platform::timing::kZeroConfirmPause);
      RestoreMessageBoxArea(s, kZeroDone.lines, kZeroDone.width);
      // In force and in the file, though the disk reported an error at its flush: a power cut
      // might still bring the old offset back, so the user is told.
      if (stored == platform::FileSystem::Replaced::NotFlushed) {
        ShowMessage(s, kMessageOrigin, user_texts::kSavedDiskErrorBox);
      }
    } else {
      p.host.WriteChar(0x07);
    }
  } else {
    RestoreMessageBoxArea(s, kInstructionLines, kInstructionSavedWidth);
  }
  s.PanelOrigin = Point{80, static_cast<int16_t>(4 * s.RowUnit)};
}

}  // namespace tvx
