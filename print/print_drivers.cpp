#include "print/print_drivers.h"

#include <array>
#include <cstring>

#include "platform/timing.h"

namespace tvx {
namespace {

namespace ps = platform::printer_status;

constexpr uint8_t kEsc = 0x1B;
constexpr int kFailedReadsAllowed = 400;
// 8 rows of 90 bytes in one plane (Hercules) or 8 rows of 80 bytes in four planes.
constexpr size_t kPrintBufferSize = 4096;

void SendText(PrintJob& job, const char* text) {
  for (const char* c = text; *c != 0; ++c) SendPrinterByte(job, static_cast<uint8_t>(*c));
}

// Copies the pixels of a pass into the buffer and, on the 16-colour modes, applies the ink rule:
// plane 0 becomes planes 1 OR 2, so green and red colours print and black, blue, dark grey and
// the light-blue background stay white.
const uint8_t* CapturePass(Screen& s, std::array<uint8_t, kPrintBufferSize>& buffer, int16_t x0, int16_t y,
                           int16_t width, int16_t rows, uint16_t* bytesPerRow) {
  const uint16_t r = static_cast<uint16_t>(((width - 1) / 8) + 1);
  *bytesPerRow = r;
  buffer.fill(0);
  s.SaveScreenArea(x0, y, static_cast<int16_t>(width - 1), static_cast<int16_t>(rows - 1), buffer.data(),
                   buffer.size());
  if (!s.twoColour()) {
    const size_t plane = static_cast<size_t>(r) * static_cast<size_t>(rows);
    for (size_t i = 0; i < plane; ++i) buffer[i] = buffer[plane + i] | buffer[2 * plane + i];
  }
  return buffer.data();
}

bool Pixel(const uint8_t* rowBytes, int column) {
  return (rowBytes[column / 8] & (0x80 >> (column % 8))) != 0;
}

}  // namespace

bool SendPrinterByte(PrintJob& job, uint8_t byte) {
  Console& console = job.screen.console();
  int failed = 0;
  uint64_t busySince = 0;
  bool busy = false;
  for (;;) {
    const uint8_t status = job.printer.Status();
    if (status & (ps::kTimeout | ps::kIoError | ps::kOutOfPaper)) {
      if (++failed >= kFailedReadsAllowed) {
        job.PrintError = true;
        return false;
      }
      continue;
    }
    if ((status & ps::kNotBusy) == 0) {
      const uint64_t now = console.Micros();
      if (!busy) {
        busy = true;
        busySince = now;
      } else if (now - busySince >= platform::timing::kPrinterBusyLimit) {
        job.PrintError = true;
        return false;
      }
      console.Delay(platform::timing::kPrinterBusyPoll);
      continue;
    }
    job.printer.Output(byte);
    return true;
  }
}

bool PrintEpson(Screen& s, platform::Printer& printer, const EpsonProfile& profile, int16_t x0, int16_t y0,
                int16_t x1, int16_t y1) {
  PrintJob job(s, printer);
  const int16_t width = static_cast<int16_t>(x1 - x0 + 1);
  int16_t y = y0;
  int remaining = y1 - y0 + 1;
  std::array<uint8_t, kPrintBufferSize> buffer{};
  printer.Initialise();

  SendPrinterByte(job, kEsc);
  SendPrinterByte(job, static_cast<uint8_t>(profile.spacingCommand));
  SendPrinterByte(job, profile.spacingValue);
  // Failures are looked at only after each column byte: the header bytes of a pass are always
  // attempted, as the printer's own handshake would have them.
  for (;;) {
    const int rows = remaining < profile.bandRows ? remaining : profile.bandRows;
    uint16_t r = 0;
    const uint8_t* pass = CapturePass(s, buffer, x0, y, width, static_cast<int16_t>(rows), &r);
    SendPrinterByte(job, kEsc);
    SendPrinterByte(job, '*');
    SendPrinterByte(job, profile.graphicsMode);
    SendPrinterByte(job, static_cast<uint8_t>(width & 0xFF));
    SendPrinterByte(job, static_cast<uint8_t>(static_cast<uint16_t>(width) >> 8));
    for (int c = 0; c < width; ++c) {
      uint8_t column = 0;
      for (int row = 0; row < rows; ++row) {
        if (Pixel(pass + static_cast<size_t>(row) * r, c)) column |= static_cast<uint8_t>(0x80 >> row);
      }
      SendPrinterByte(job, column);
      if (job.PrintError) break;
    }
    if (job.PrintError) break;
    SendPrinterByte(job, 0x0A);
    SendPrinterByte(job, 0x0D);
    s.console().Delay(platform::timing::kEpsonPassPause);
    if (remaining <= 8) break;
    remaining -= 8;
    y = static_cast<int16_t>(y + 8);
  }
  // End of job, also after a failure.
  s.console().Bell();
  SendPrinterByte(job, kEsc);
  SendPrinterByte(job, static_cast<uint8_t>(profile.resetCommand));
  if (!printer.EndJob()) job.PrintError = true;
  return !job.PrintError;
}

bool PrintLaserJet(Screen& s, platform::Printer& printer, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  PrintJob job(s, printer);
  const int16_t width = static_cast<int16_t>(x1 - x0 + 1);
  int16_t y = y0;
  int remaining = y1 - y0 + 1;
  std::array<uint8_t, kPrintBufferSize> buffer{};
  printer.Initialise();

  SendPrinterByte(job, kEsc);
  SendText(job, "*p300x400y");
  SendPrinterByte(job, kEsc);
  SendText(job, "*t100R");
  SendPrinterByte(job, kEsc);
  SendText(job, "*r1A");
  while (remaining > 0) {
    uint16_t r = 0;
    const uint8_t* row = CapturePass(s, buffer, x0, y, width, 1, &r);
    SendPrinterByte(job, kEsc);
    SendText(job, "*b81W");
    // Every raster row is 81 bytes (648 dots): cut after the 81st byte or padded with zeros.
    for (uint16_t i = 0; i < 81; ++i) SendPrinterByte(job, i < r ? row[i] : 0);
    if (job.PrintError) break;
    y = static_cast<int16_t>(y + 1);
    --remaining;
  }
  s.console().Bell();
  SendPrinterByte(job, kEsc);
  SendText(job, "*rB");
  SendPrinterByte(job, 0x0C);
  if (!printer.EndJob()) job.PrintError = true;
  return !job.PrintError;
}

}  // namespace tvx
