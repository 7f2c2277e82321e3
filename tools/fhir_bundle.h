#pragma once
// The stored results of one patient as a FHIR R4 Bundle: a Patient, the Device that measured and,
// for each measurement, a blood-pressure panel, a mean arterial pressure and a heart rate
// Observation after the FHIR vital-signs profiles.
//
// Every resource carries an identifier under one of the systems below, derived only from what is
// stored (the access code, the measurement number and its time stamp), and its fullUrl is a
// name-based UUID of that identifier: the same measurement always gives the same resource, so a
// transaction of conditional creates sent twice creates nothing the second time.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/measurement_record.h"

namespace tvx::fhir {

// Identifier systems of the program's own (URNs, not registered anywhere).
inline constexpr std::string_view kPatientSystem = "urn:tensiovex:access-code";
inline constexpr std::string_view kDeviceSystem = "urn:tensiovex:device";
inline constexpr std::string_view kObservationSystem = "urn:tensiovex:observation";

struct Patient {
  std::string code;  // as stored; the identifier holds its canonical form
  std::string name;  // UTF-8
};

struct Measurement {
  uint16_t number = 0;
  TimeStamp measuredAt;
  uint16_t systolic = 0;
  uint16_t diastolic = 0;
  uint16_t mean = 0;
  uint16_t pulseRate = 0;
  bool fileMissing = false;
};

enum class BundleType { Transaction, Collection };

// The form of an access code every spelling of it shares (the program matches codes on their
// letters and digits, regardless of case): "nico-7" and "NICO7" are one patient.
std::string CanonicalCode(std::string_view code);

// Whether a time stamp names a real minute of a real day (a damaged index can hold any bytes).
bool IsValidTimeStamp(const TimeStamp& t);

// A FHIR dateTime of a stored wall-clock time, with the offset the host's time zone had then.
std::string DateTime(const TimeStamp& t);

// The RFC 4122 name-based (SHA-1) UUID of `name` in the program's own namespace.
std::string NameUuid(std::string_view name);

// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string UrlEncode(std::string_view text);

// The measurement's identifier value for one of its observations (its LOINC code).
std::string ObservationKey(std::string_view code, const Measurement& m, std::string_view loinc);

nlohmann::ordered_json BuildBundle(const Patient& patient, const std::vector<Measurement>& measurements,
                                   BundleType type);

}  // namespace tvx::fhir
