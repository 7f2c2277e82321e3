/*
 * Keeps the program's date and time as a count of seconds and converts it to calendar fields and
 * back. Now adds the offset to HostSeconds, which each kind of clock supplies; SetDate and SetTime
 * replace some fields of Now and store the new difference through SetTo.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace tvx::platform {

int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end. For 1970-01-01, y is 1969, doy
  // 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateTime CivilFromSeconds(int64_t s) {
  // Rounds down before 1970 too: -1 gives day -1 and rem 86399, which is 23:59:59.
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rem = s - days * 86400;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // The corrections take out the leap days. On an era's last day, 146096, the final term keeps the
  // result at 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  DateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>((rem / 60) % 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

int64_t SecondsFromCivil(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 +
         t.second;
}

DateTime Clock::Now() { return CivilFromSeconds(HostSeconds() + offset_); }

void Clock::SetTo(const DateTime& t) { offset_ = SecondsFromCivil(t) - HostSeconds(); }

void Clock::SetDate(int year, int month, int day) {
  DateTime t = Now();
  t.year = year;
  t.month = month;
  t.day = day;
  SetTo(t);
}

void Clock::SetTime(int hour, int minute, int second) {
  DateTime t = Now();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  SetTo(t);
}

uint64_t RealClock::Micros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void RealClock::Sleep(uint64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }

// Local fields are counted as if every day had 86400 seconds, so a daylight saving change shows as
// a jump.
int64_t RealClock::HostSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SecondsFromCivil(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                   local.tm_min, local.tm_sec});
}

VirtualClock::VirtualClock(const DateTime& start) : startSeconds_(SecondsFromCivil(start)) {}

int64_t VirtualClock::HostSeconds() { return startSeconds_ + static_cast<int64_t>(now_ / 1000000); }

}  // namespace tvx::platform
