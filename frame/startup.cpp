#include "frame/startup.h"

#include <array>
#include <span>

#include "formats/measure_config.h"
#include "print/printer_models.h"
#include "screen/display_driver.h"

namespace tvx {
namespace {

constexpr char kWriteProtectedText[] =
    "\n\n\n\nIl disco di sistema e' protetto\r\n\nin scrittura. Disabilitare la protezione\r\n\n\r"
    "Premete un tasto !        $";
constexpr char kNoConfigText[] = "\n\n\n\nFile configurazione assente. Lanciate \"Setup\"$";
// A configuration whose digits have no meaning is reported rather than guessed at.
constexpr char kBadConfigText[] =
    "\n\n\n\nFile configurazione \"Measure.cfg\" non valido. Lanciate \"Setup\"$";

// Before any of the program's own screens, in the manner of the messages above.
constexpr std::string_view kCannotStartText = "\n\n\n\nTensiovex non puo' partire:\r\n\n";
constexpr std::string_view kPressKeyText = "\nPremete un tasto !";
constexpr size_t kColumns = 80;

void WriteText(platform::Host& host, std::string_view text) {
  for (const char c : text) host.WriteChar(static_cast<uint8_t>(c));
}

void ExitSequence(Program& p) {
  // Video mode 3: the 80 x 25 text screen, whatever the adapter.
  p.host.screen().SetMode(0, 0, false);
  p.host.text().Reset();
}

}  // namespace

void ShowStartupFailure(platform::Host& host, std::string_view why) {
  host.text().Reset();
  WriteText(host, kCannotStartText);
  // Broken between words, so that a folder's name does not break across two lines when it
  // need not.
  while (!why.empty()) {
    size_t take = why.size();
    if (take > kColumns - 1) {
      const size_t space = why.rfind(' ', kColumns - 1);
      take = space == std::string_view::npos || space == 0 ? kColumns - 1 : space;
    }
    WriteText(host, why.substr(0, take));
    why.remove_prefix(take);
    if (!why.empty() && why.front() == ' ') why.remove_prefix(1);
    WriteText(host, "\r\n");
  }
  WriteText(host, kPressKeyText);
  (void)host.WaitKey();
  host.text().Reset();
}

bool ReadConfig(Program& p) {
  platform::File f = p.host.files().Open(kConfigFileName, true);
  if (!f.ok()) return false;
  std::array<uint8_t, kMeasureConfigSize> raw{};
  const int32_t n = f.Read(raw.data(), kMeasureConfigSize);
  f.Close();
  p.config = DecodeMeasureConfig(std::span<const uint8_t>(raw.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
  return true;
}

int RunMeasure(Program& p) {
  p.host.text().Reset();
  p.CurrentPath[0] = static_cast<char>('A' + (p.host.files().currentDrive() - 'A'));
  CheckDrive(p);
  if (p.StatusFlags & status::WriteProtected) {
    p.host.WriteDollarText(kWriteProtectedText);
    p.host.WaitKey();
  }
  if (!ReadConfig(p)) {
    p.host.WriteDollarText(kNoConfigText);
    p.host.WaitKey();
    ExitSequence(p);
    return 0;
  }
  // The digits themselves are looked up, not their decoding: a byte such as 0xB2 would otherwise
  // fold into a valid printer value through the 8-bit arithmetic of the decoding.
  if (DisplayAdapterForDigit(p.config.raw[0]) == nullptr || PrinterModelForDigit(p.config.raw[1]) == nullptr) {
    p.host.WriteDollarText(kBadConfigText);
    p.host.WaitKey();
    ExitSequence(p);
    return 0;
  }
  p.screen.SetDisplayMode(p.config.display);
  p.screen.CurrentColour = p.screen.BackgroundColour;
  RunMainMenu(p);
  ExitSequence(p);
  return 0;
}

}  // namespace tvx
