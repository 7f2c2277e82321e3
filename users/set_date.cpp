// Set Data: the time and date dialogs. They set the program's own clock (the host clock never
// changes) and, while the measurement in memory is not saved yet, its time stamp.
#include <algorithm>

#include "screen/edit_field.h"
#include "users/user_texts.h"
#include "users/users.h"

namespace tvx {
namespace {

using namespace user_texts;

constexpr Point kOrigin{150, 70};
constexpr int16_t kTextX = kOrigin.x + 16;
constexpr int16_t kTextY = kOrigin.y + 14;

// A run of decimal digits from `i`; nothing when there is none. The value stops growing past
// 10,000, so a long run can never wrap round into an accepted number.
std::optional<uint16_t> ReadNumber(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(text[i] - '0'), 10000);
    ++i;
  }
  if (i == start) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool Expect(std::string_view text, std::size_t& i, char c) {
  if (i >= text.size() || text[i] != c) return false;
  ++i;
  return true;
}

std::string_view UpToEnd(std::string_view text) {
  return text.substr(0, std::min(text.find('&'), text.size()));
}

std::string TwoDigits(int value) {
  value %= 100;
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string FieldText(const uint8_t* buffer, std::size_t capacity) {
  std::string text;
  for (std::size_t i = 0; i < capacity && buffer[i] != '&'; ++i) text.push_back(static_cast<char>(buffer[i]));
  return text;
}

// The panel of a dialog, its text and the value now in force after the text of the first line.
// After a refused entry the empty third line says so: a beep alone is easily missed, and the
// dialog shown again looks as if nothing had been typed.
void DrawDialog(Screen& s, const TextBlock& block, int16_t valueColumn, const std::string& value,
                std::string_view refusal) {
  s.PanelOrigin = kOrigin;
  DrawPanel(s, kOrigin.x, kOrigin.y, 400, 70);
  DrawTextLines(s, block, kTextX, kTextY);
  DrawText(s, value + "&", static_cast<int16_t>(kTextX + 8 * valueColumn), kTextY);
  if (!refusal.empty()) DrawText(s, refusal, kTextX, static_cast<int16_t>(kTextY + 28));
}

}  // namespace

std::optional<ClockEntry> ParseClockEntry(std::string_view text) {
  text = UpToEnd(text);
  std::size_t i = 0;
  const std::optional<uint16_t> hour = ReadNumber(text, i);
  if (!hour || *hour > 23 || !Expect(text, i, ':')) return std::nullopt;
  const std::optional<uint16_t> minute = ReadNumber(text, i);
  if (!minute || *minute > 59) return std::nullopt;
  return ClockEntry{static_cast<uint8_t>(*hour), static_cast<uint8_t>(*minute)};
}

std::optional<CalendarEntry> ParseCalendarEntry(std::string_view text) {
  text = UpToEnd(text);
  std::size_t i = 0;
  const std::optional<uint16_t> month = ReadNumber(text, i);
  if (!month || *month > 12 || !Expect(text, i, '-')) return std::nullopt;
  const std::optional<uint16_t> day = ReadNumber(text, i);
  if (!day || *day > 31 || !Expect(text, i, '-')) return std::nullopt;
  // Two digits of the year: 80-99 are 1980-1999 and 00-79 are 2000-2079, the years the clock
  // takes, so that a date of this century can be set; the year byte (year less 1900) holds both.
  const std::optional<uint16_t> year = ReadNumber(text, i);
  if (!year || *year > 99) return std::nullopt;
  const auto sinceNineteenHundred = static_cast<uint8_t>(*year >= 80 ? *year : *year + 100);
  return CalendarEntry{static_cast<uint8_t>(*month), static_cast<uint8_t>(*day), sinceNineteenHundred};
}

bool SystemAcceptsDate(int year, int month, int day) {
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool SetClock(Program& p, bool afterRefusal) {
  const platform::DateTime now = p.host.clock().Now();
  DrawDialog(p.screen, kTimeDialog, 12, TwoDigits(now.hour) + ":" + TwoDigits(now.minute),
             afterRefusal ? kTimeRefused : std::string_view());
  std::array<uint8_t, 11> buffer{};
  const EditResult r = EditFieldAllowEmpty(p.screen, kTextX + 8 * 14, kTextY + 14, buffer.data(), 10);
  const std::string text = FieldText(buffer.data(), buffer.size());
  if (r == EditResult::Cancelled || text.empty()) return true;
  const std::optional<ClockEntry> entry = ParseClockEntry(text);
  if (!entry) {
    Beep(p.screen);
    return false;
  }
  p.host.clock().SetTime(entry->hour, entry->minute, 0);
  if (p.StatusFlags & status::MeasurementUnsaved) {
    p.record.MeasuredAt.hour = entry->hour;
    p.record.MeasuredAt.minute = entry->minute;
  }
  return true;
}

bool SetCalendar(Program& p, bool afterRefusal) {
  const platform::DateTime now = p.host.clock().Now();
  // A year from 2000 on shows its last two digits, as the date box does.
  DrawDialog(p.screen, kDateDialog, 19,
             TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year - 1900),
             afterRefusal ? kDateRefused : std::string_view());
  std::array<uint8_t, 11> buffer{};
  const EditResult r = EditFieldAllowEmpty(p.screen, kTextX + 8 * 26, kTextY + 14, buffer.data(), 10);
  const std::string text = FieldText(buffer.data(), buffer.size());
  if (r == EditResult::Cancelled || text.empty()) return true;
  const std::optional<CalendarEntry> entry = ParseCalendarEntry(text);
  if (!entry) {
    Beep(p.screen);
    return false;
  }
  const int year = 1900 + entry->year;
  // A day the month does not have (the 30th of February) is refused as a wrong entry is: it is
  // neither set nor made the date of a measurement, and the user is told and asked again rather
  // than left believing it was set.
  if (!SystemAcceptsDate(year, entry->month, entry->day)) {
    Beep(p.screen);
    return false;
  }
  p.host.clock().SetDate(year, entry->month, entry->day);
  if (p.StatusFlags & status::MeasurementUnsaved) {
    p.record.MeasuredAt.month = entry->month;
    p.record.MeasuredAt.day = entry->day;
    p.record.MeasuredAt.year = entry->year;
  }
  return true;
}

}  // namespace tvx
