/*
 * Turns key=value text into simulator settings. A list is cut at commas, each item's value is
 * parsed against its key's range and stored, and the rule across keys is checked last. A failure
 * returns false with a message in the caller's string, and fields set before it keep their new
 * values.
 */
#include "unit/settings.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tvx::unit {
namespace {

// The whole text must be one number: from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of end and fails. Both bounds are inclusive, and *out is untouched on
// failure.
bool ParseInt(std::string_view text, long long lo, long long hi, long long* out) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || text.empty() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseReal(std::string_view text, double lo, double hi, double* out) {
  // std::from_chars for double is there in GCC 12; the text is plain decimal.
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars also reads "nan", which would pass both range comparisons because each is false for
  // it, so isfinite has to reject it.
  if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::string Bad(std::string_view key, std::string_view value, std::string_view wanted) {
  return std::string(key) + "=" + std::string(value) + " is not valid (" + std::string(wanted) + ")";
}

bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

}  // namespace

bool SetUnitSetting(UnitSettings& s, std::string_view key, std::string_view value, std::string* error) {
  long long n = 0;
  double x = 0;
  if (key == "sys") {
    if (!ParseInt(value, 40, 290, &n)) return Fail(error, Bad(key, value, "mmHg, 40 to 290"));
    s.sys = static_cast<int>(n);
  } else if (key == "dia") {
    if (!ParseInt(value, 20, 200, &n)) return Fail(error, Bad(key, value, "mmHg, 20 to 200"));
    s.dia = static_cast<int>(n);
  } else if (key == "hr") {
    if (!ParseInt(value, 25, 200, &n)) return Fail(error, Bad(key, value, "beats per minute, 25 to 200"));
    s.hr = static_cast<int>(n);
  } else if (key == "seed") {
    if (!ParseInt(value, 0, UINT32_MAX, &n))
      return Fail(error, Bad(key, value, "a whole number, 0 to 4294967295"));
    s.seed = static_cast<uint32_t>(n);
    s.seedGiven = true;
  } else if (key == "peak") {
    if (!ParseInt(value, 10, 300, &n)) return Fail(error, Bad(key, value, "mmHg, 10 to 300"));
    s.peak = static_cast<int>(n);
  } else if (key == "rate") {
    if (!ParseReal(value, 0.5, 50, &x)) return Fail(error, Bad(key, value, "mmHg per second, 0.5 to 50"));
    s.rate = x;
  } else if (key == "zero") {
    if (!ParseInt(value, 0, 60, &n)) return Fail(error, Bad(key, value, "raw count, 0 to 60"));
    s.zero = static_cast<int>(n);
  } else if (key == "fault") {
    static constexpr char kFaults[] = "none, timeout, status, stall, garbage or unplug@SECONDS";
    if (value == "none") {
      s.fault = Fault::None;
    } else if (value == "timeout") {
      s.fault = Fault::Timeout;
    } else if (value == "status") {
      s.fault = Fault::Status;
    } else if (value == "stall") {
      s.fault = Fault::Stall;
    } else if (value == "garbage") {
      s.fault = Fault::Garbage;
    } else if (value.substr(0, 7) == "unplug@" && ParseReal(value.substr(7), 0, 86400, &x)) {
      s.fault = Fault::Unplug;
      s.unplugAfter = x;
    } else {
      *error = Bad(key, value, kFaults);
      return false;
    }
  } else {
    *error = "unknown key '" + std::string(key) + "' (keys: " + kSettingKeys + ")";
    return false;
  }
  return true;
}

bool ParseUnitSettings(std::string_view list, UnitSettings* s, std::string* error) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // A trailing comma leaves the list empty and is accepted; a leading or doubled one yields an
    // item without '=' and fails.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      *error = "'" + std::string(item) + "' is not key=value (keys: " + kSettingKeys + ")";
      return false;
    }
    if (!SetUnitSetting(*s, item.substr(0, eq), item.substr(eq + 1), error)) return false;
  }
  // Checked after the whole list so that key order does not matter: with dia at its default 80,
  // "sys=85,dia=60" would fail if tested after its first item.
  return CheckUnitSettings(*s, error);
}

bool CheckUnitSettings(const UnitSettings& s, std::string* error) {
  if (s.dia + 10 > s.sys) {
    *error = "dia=" + std::to_string(s.dia) + " must be at least 10 below sys=" + std::to_string(s.sys);
    return false;
  }
  return true;
}

// Call this after parsing, which sets seedGiven, and before building a UnitDevice, which copies
// the settings.
void ChooseRunSeed(UnitSettings& s, uint32_t runSeed) {
  if (s.seedGiven) return;
  s.seed = runSeed;
  s.nextSeedEachStart = true;
}

}  // namespace tvx::unit
