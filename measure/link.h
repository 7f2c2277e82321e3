#pragma once
// The serial link to the unit: raw pressure counts, the handshake, the two handlers and the
// pieces of the acquisition screen they drive. The guided measurement itself:
// measure/acquisition.h.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/pressure.h"
#include "program/program.h"

namespace tvx {

// A limit in mmHg as a raw threshold: floor(mmHg x 5 / 6) + zero, a whole number (it may pass
// 255, which no pressure byte reaches).
uint16_t MmHgToRawThreshold(uint16_t mmHg, uint8_t zeroOffset);

// The phase labels, 18 characters each, ended by "&".
inline constexpr std::array<std::string_view, 5> PhaseLabels = {"                  &", "    POMPAGGIO!    &",
                                                                "  STOP POMPAGGIO  &", "     ATTENDI      &",
                                                                "  RILASCIO ARIA   &"};

// The phase box: x 279, y 5 x RowUnit, 161 by 28.
inline constexpr int16_t kPhaseBoxX = 279;
inline constexpr int16_t kPhaseBoxWidth = 161;
inline constexpr int16_t kPhaseBoxHeight = 28;
// The live pressure column: x 190, 30 wide, its base at 4 x RowUnit + floor(110 x RowUnit / 4).
inline constexpr int16_t kColumnX = 190;
inline constexpr int16_t kColumnWidth = 30;

enum class LinkResult : uint8_t { Ok, TimedOut, Aborted };

// The port chosen in AppConfig: COM2 for port high byte 2, COM1 otherwise.
int LinkPortNumber(const Program& p);
platform::SerialPort& LinkPort(Program& p);

// Opens the port, installs the handlers and runs the handshake (up to 16 access requests).
LinkResult OpenDeviceLink(Program& p);
// Clears recording and AbortRequested, turns the receive interrupt off and removes the handlers.
void CloseDeviceLink(Program& p);

// Reads the line status until it shows a byte, for at most `micros`; the handlers keep running.
bool WaitForLineByte(Program& p, platform::SerialPort& port, uint64_t micros);
// Sends one byte once the transmitter is empty (both bits of the line status).
void SendByte(Program& p, uint8_t byte);

// The handlers: once per received byte, once per timer tick.
void ReceiveHandler(Program& p, uint8_t byte);
void TickHandler(Program& p);

// Takes a waiting key; Esc or a lower-case "q" asks for the abort.
void PollAbortKey(Program& p);
// The phase label on or off, when the tick handler has asked for it.
void BlinkPhaseLabel(Screen& s, LinkState& link);
// Moves the live pressure column when the pressure has moved by 2 counts or more above the
// recording's zero offset, on the manometer's scale.
void UpdatePressureColumn(Screen& s, MeasureState& measure, uint8_t zeroOffset);
// The column's base row on this adapter.
int16_t PressureColumnBase(const Screen& s);

}  // namespace tvx
