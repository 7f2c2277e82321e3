#pragma once
#include <cstdint>

namespace tvx::platform {

struct DateTime {
  int year = 1991;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Program time. The date and time the program reads are the host's local time plus a
// program-local offset, so "setting the system date" never touches the host clock. The monotonic
// time paces pauses and the timer tick.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t Micros() = 0;            // monotonic, from an arbitrary start
  virtual void Sleep(uint64_t micros) = 0;  // a real pause, or a jump of virtual time
  virtual bool IsVirtual() const = 0;

  DateTime Now();
  void SetDate(int year, int month, int day);  // keeps the time of day
  void SetTime(int hour, int minute, int second);

 protected:
  virtual int64_t HostSeconds() = 0;  // local time as seconds since 1970-01-01 00:00 local

 private:
  void SetTo(const DateTime& t);
  int64_t offset_ = 0;
};

class RealClock final : public Clock {
 public:
  uint64_t Micros() override;
  void Sleep(uint64_t micros) override;
  bool IsVirtual() const override { return false; }

 protected:
  int64_t HostSeconds() override;
};

// Time that moves only when the program pauses: a 60-second measurement runs in milliseconds.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(const DateTime& start);
  uint64_t Micros() override { return now_; }
  void Sleep(uint64_t micros) override { now_ += micros; }
  bool IsVirtual() const override { return true; }

 protected:
  int64_t HostSeconds() override;

 private:
  int64_t startSeconds_;
  uint64_t now_ = 0;
};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
DateTime CivilFromSeconds(int64_t seconds);
int64_t SecondsFromCivil(const DateTime& t);

}  // namespace tvx::platform
