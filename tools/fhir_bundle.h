#pragma once
// The stored results of one patient as a FHIR R4 Bundle: a Patient, the Device that measured and,
// for each measurement, a blood-pressure panel, a mean arterial pressure and a heart rate
// Observation after the FHIR vital-signs profiles.
//
// Every resource carries an identifier derived only from what is stored: the identity of the
// user list, the access code, the name the list holds under it, the measurement number and its
// time stamp. Its fullUrl is a name-based UUID of that identifier, so the same measurement
// always gives the same resource and a transaction of conditional creates sent twice creates
// nothing the second time; and the patients of two lists, or two people who held one code one
// after the other, never share a resource.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/measurement_record.h"

namespace tvx::fhir {

// The identifier system of the unit (a URN of the program's own, not registered anywhere).
inline constexpr std::string_view kDeviceSystem = "urn:tensiovex:device";

// The identifier systems of the patients of one list, "urn:tensiovex:list:ID", and of their
// observations, "urn:tensiovex:list:ID:observation".
std::string PatientSystem(std::string_view listId);
std::string ObservationSystem(std::string_view listId);

struct Patient {
  std::string listId;  // the identity of the user list (ListIdentity)
  std::string code;    // as stored; the identifier holds its canonical form
  std::string name;    // UTF-8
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

// A name as names are compared: blanks around it dropped, runs of blanks as one space, the
// ASCII letters in capitals ("Mario  rossi" and "MARIO ROSSI" are one name).
std::string NormalName(std::string_view name);

// Eight hexadecimal digits that stand for a name (its NormalName) in the observations'
// identifiers: the results of one who held a code before are never taken for another's.
std::string NameKey(std::string_view name);

// The identifier value of one of a measurement's observations (by its LOINC code),
// CODE/NAMEKEY/NUMBER/YYYY-MM-DDThh:mm/LOINC.
std::string ObservationKey(const Patient& patient, const Measurement& m, std::string_view loinc);

// A damaged trend index can repeat an entry, and a bundle may hold a resource only once: every
// measurement with the number and the time stamp of an earlier one is taken out, and returned
// with the one it repeats.
struct Repeat {
  Measurement first, again;
};
std::vector<Repeat> TakeOutRepeats(std::vector<Measurement>& measurements);

// One patient's bundle, written as it is made: entry after entry straight to its output, never
// as a document of the whole in memory (at the measurement limit that would be tens of
// megabytes). The text is the bundle's JSON with its members in the order they are made, as
// nlohmann::json writes it: indented by two blanks, or on one line.
class Bundle {
 public:
  enum class Layout { Indented, OneLine };

  // `measurements` must hold no repeats (TakeOutRepeats).
  Bundle(Patient patient, std::vector<Measurement> measurements, BundleType type);

  // The text, without a line break after it.
  void Write(std::ostream& out, Layout layout) const;
  // The text on one line, in one buffer (the body of an upload).
  std::string Text() const;

  // The Patient, the Device, and three observations for each measurement, in this order.
  size_t EntryCount() const { return 2 + 3 * measurements_.size(); }
  size_t MeasurementCount() const { return measurements_.size(); }
  // An entry as an upload reports it: its resource type and identifier ("Patient CODE").
  std::string EntryLabel(size_t entry) const;

 private:
  class Writer;
  void Emit(Writer& json) const;

  Patient patient_;
  std::vector<Measurement> measurements_;
  bool transaction_;
  std::string code_, patientSystem_, observationSystem_, patientUrl_, deviceUrl_;
  std::string keyPrefix_;  // what every observation key of the patient begins with
};

}  // namespace tvx::fhir
