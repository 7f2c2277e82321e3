#include "tools/fhir_bundle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tvx::fhir {

namespace {

// The namespace of the program's name-based UUIDs; fixed for ever, since changing it would make
// every resource sent before look new to the servers.
constexpr std::array<uint8_t, 16> kUuidNamespace = {0x6f, 0x1c, 0x7a, 0x52, 0x3d, 0x0e, 0x4b, 0x8a,
                                                    0x9a, 0x61, 0x2f, 0x5e, 0x8c, 0x4d, 0x7b, 0x13};

// These addresses are names that servers compare as text; nothing is fetched from them, and even a
// change to https would make them unknown.
constexpr const char* kLoinc = "http://loinc.org";
constexpr const char* kUcum = "http://unitsofmeasure.org";
constexpr const char* kVitalSignsProfile = "http://hl7.org/fhir/StructureDefinition/vitalsigns";
constexpr const char* kBloodPressureProfile = "http://hl7.org/fhir/StructureDefinition/bp";
constexpr const char* kHeartRateProfile = "http://hl7.org/fhir/StructureDefinition/heartrate";

// LOINC codes. Those used for whole Observations are also part of the observation keys, so
// changing one gives its resources a new identity.
constexpr const char* kPanel = "85354-9";
constexpr const char* kSystolic = "8480-6";
constexpr const char* kDiastolic = "8462-4";
constexpr const char* kMeanPressure = "8478-0";
constexpr const char* kHeartRate = "8867-4";

// One fixed key, so every bundle refers to the same Device.
constexpr const char* kDeviceKey = "tensiovex-unit";

std::string FullUrl(std::string_view system, std::string_view key) {
  std::string name(system);
  name += '|';
  name += key;
  return "urn:uuid:" + NameUuid(name);
}

// The three observations of a measurement, in the order they are written.
struct Kind {
  const char* profile;
  const char* loinc;
  const char* display;
};
constexpr Kind kKinds[3] = {
    {kBloodPressureProfile, kPanel, "Blood pressure panel with all children optional"},
    {kVitalSignsProfile, kMeanPressure, "Mean blood pressure"},
    {kHeartRateProfile, kHeartRate, "Heart rate"},
};

// The identifier value of an observation after the patient's part of it (ObservationKey).
std::string KeyAfter(std::string_view prefix, const Measurement& m, std::string_view loinc) {
  // The time stamp is part of the key: a number freed and used again by a later measurement must
  // not look like the one sent before.
  char at[48];
  std::snprintf(at, sizeof at, "%04d-%02d-%02dT%02d:%02d", 1900 + m.measuredAt.year, m.measuredAt.month,
                m.measuredAt.day, m.measuredAt.hour, m.measuredAt.minute);
  std::string key(prefix);
  key += std::to_string(m.number);
  key += '/';
  key += at;
  key += '/';
  key += loinc;
  return key;
}

std::string KeyPrefix(const Patient& patient) {
  return CanonicalCode(patient.code) + "/" + NameKey(patient.name) + "/";
}

}  // namespace

// JSON text exactly as nlohmann::json dumps it (indented by two blanks, or on one line), made
// value by value into a buffer that goes to the stream whenever it has grown past a chunk.
class Bundle::Writer {
 public:
  Writer(std::string& text, std::ostream* out, Layout layout)
      : text_(text), out_(out), indented_(layout == Layout::Indented) {}

  // An object or an array (after a Key: its value), filled by `fill`.
  template <class Fill>
  void Object(Fill&& fill) {
    Open('{');
    fill();
    Close('}');
  }
  template <class Fill>
  void Array(Fill&& fill) {
    Open('[');
    fill();
    Close(']');
  }
  template <class Fill>
  void Object(std::string_view key, Fill&& fill) {
    Key(key);
    Object(fill);
  }
  template <class Fill>
  void Array(std::string_view key, Fill&& fill) {
    Key(key);
    Array(fill);
  }
  void Key(std::string_view key) {
    Separate();
    Quoted(key);
    text_ += indented_ ? ": " : ":";
    afterKey_ = true;
  }
  void String(std::string_view value) {
    Separate();
    Quoted(value);
  }
  void Number(unsigned value) {
    Separate();
    text_ += std::to_string(value);
  }
  void Member(std::string_view key, std::string_view value) {
    Key(key);
    String(value);
  }
  void Member(std::string_view key, unsigned value) {
    Key(key);
    Number(value);
  }
  void Member(std::string_view key, const char* value) { Member(key, std::string_view(value)); }
  // Writes out what is held once it fills a chunk, or `all` of it.
  void Flush(bool all = false) {
    if (out_ != nullptr && (all || text_.size() >= kChunk)) {
      out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
      text_.clear();
    }
  }

 private:
  static constexpr size_t kChunk = 64u << 10;

  void Open(char bracket) {
    Separate();
    text_ += bracket;
    first_.push_back(true);
  }
  void Close(char bracket) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty && indented_) NewLine();
    text_ += bracket;
  }
  // What comes before a value: nothing after its key; otherwise a comma after the value before
  // it in its object or array, and a line of its own.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) text_ += ',';
    first_.back() = false;
    if (indented_) NewLine();
  }
  void NewLine() {
    text_ += '\n';
    text_.append(2 * first_.size(), ' ');
  }
  void Quoted(std::string_view s) {
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
      text_ += '"';
      text_ += s;
      text_ += '"';
    } else {
      // Escapes, and the check that the text is UTF-8, as the library makes them.
      text_ += nlohmann::json(std::string(s)).dump();
    }
  }

  std::string& text_;
  std::ostream* out_;
  bool indented_;
  bool afterKey_ = false;
  std::vector<bool> first_;  // for each open object or array: nothing in it yet
};

// Cuts the code at the first &, raises it to capitals and drops all but ASCII letters and digits:
// "ab-12&x" becomes "AB12". A second pass changes nothing, so ObservationKey may apply it to a
// code that BuildBundle has already reduced.
std::string CanonicalCode(std::string_view code) {
  std::string out;
  for (char c : code) {
    if (c == '&') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

bool IsValidTimeStamp(const TimeStamp& t) {
  static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes the table. February counts 29 days there, and the
  // leap year test below takes the 29th away again: 2000 has it, 1900 and 2100 do not.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1]) return false;
  const int year = 1900 + t.year;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (t.month == 2 && t.day == 29 && !leap) return false;
  return t.hour < 24 && t.minute < 60;
}

std::string DateTime(const TimeStamp& t) {
  // The unit's PC kept local time without a zone; the offset is the one the host's zone had at
  // that moment (standard or summer time as the date falls).
  std::tm local{};
  local.tm_year = t.year;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  // Leaves it to mktime to find out whether summer time held on that date.
  local.tm_isdst = -1;
  long offset = 0;
  const std::time_t when = std::mktime(&local);
  std::tm back{};
  // If the time can't be converted the offset stays 0 and the text ends in +00:00.
  if (when != static_cast<std::time_t>(-1) && localtime_r(&when, &back) != nullptr) offset = back.tm_gmtoff;
  // The sign is printed apart, so the split works on the absolute value: -12600 seconds are 210
  // minutes, shown as -03:30.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:00%c%02ld:%02ld", 1900 + t.year, t.month, t.day,
                t.hour, t.minute, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return s;
}

// A version 5 UUID: SHA-1 over the namespace bytes and the name, cut to the first 16 of its 20
// bytes. The same name always gives the same UUID.
std::string NameUuid(std::string_view name) {
  std::string input(kUuidNamespace.begin(), kUuidNamespace.end());
  input.append(name);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length < 16) {
    throw std::runtime_error("SHA-1 is not available");
  }
  // Only the upper four bits are replaced: 0xC7 becomes 0x57.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up give an index from 0 to 15 after the shift.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string PatientSystem(std::string_view listId) { return "urn:tensiovex:list:" + std::string(listId); }

std::string ObservationSystem(std::string_view listId) { return PatientSystem(listId) + ":observation"; }

std::string NormalName(std::string_view name) {
  std::string out;
  bool blank = false;
  for (char c : name) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string NameKey(std::string_view name) { return NameUuid("name|" + NormalName(name)).substr(0, 8); }

std::string ObservationKey(const Patient& patient, const Measurement& m, std::string_view loinc) {
  return KeyAfter(KeyPrefix(patient), m, loinc);
}

std::vector<Repeat> TakeOutRepeats(std::vector<Measurement>& measurements) {
  // Where each number and time stamp was first met, among the measurements kept.
  std::map<std::tuple<uint16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>, size_t> seen;
  std::vector<Repeat> repeats;
  size_t kept = 0;
  for (Measurement& m : measurements) {
    const TimeStamp& t = m.measuredAt;
    const auto [at, first] = seen.try_emplace({m.number, t.year, t.month, t.day, t.hour, t.minute}, kept);
    if (first) {
      measurements[kept++] = m;
    } else {
      repeats.push_back({measurements[at->second], m});
    }
  }
  measurements.resize(kept);
  return repeats;
}

Bundle::Bundle(Patient patient, std::vector<Measurement> measurements, BundleType type)
    : patient_(std::move(patient)),
      measurements_(std::move(measurements)),
      transaction_(type == BundleType::Transaction),
      code_(CanonicalCode(patient_.code)),
      patientSystem_(PatientSystem(patient_.listId)),
      observationSystem_(ObservationSystem(patient_.listId)),
      // The patient's fullUrl holds the name too, as the observations' identifiers do.
      patientUrl_(FullUrl(patientSystem_, code_ + "/" + NameKey(patient_.name))),
      deviceUrl_(FullUrl(kDeviceSystem, kDeviceKey)),
      keyPrefix_(KeyPrefix(patient_)) {}

void Bundle::Write(std::ostream& out, Layout layout) const {
  std::string chunk;
  Writer json(chunk, &out, layout);
  Emit(json);
  json.Flush(true);
}

std::string Bundle::Text() const {
  // About 1.3 kB an entry on one line: the body is made in one piece, seldom moved.
  std::string text;
  text.reserve(1400 * EntryCount());
  Writer json(text, nullptr, Layout::OneLine);
  Emit(json);
  return text;
}

std::string Bundle::EntryLabel(size_t entry) const {
  if (entry == 0) return "Patient " + code_;
  if (entry == 1) return std::string("Device ") + kDeviceKey;
  const size_t k = entry - 2;
  return "Observation " + KeyAfter(keyPrefix_, measurements_.at(k / 3), kKinds[k % 3].loinc);
}

void Bundle::Emit(Writer& json) const {
  auto identifier = [&](std::string_view system, std::string_view value) {
    json.Array("identifier", [&] {
      json.Object([&] {
        json.Member("system", system);
        json.Member("value", value);
      });
    });
  };
  auto reference = [&](const char* key, const std::string& url) {
    json.Object(key, [&] { json.Member("reference", url); });
  };
  auto loinc = [&](const char* code, const char* display) {
    json.Object("code", [&] {
      json.Array("coding", [&] {
        json.Object([&] {
          json.Member("system", kLoinc);
          json.Member("code", code);
          json.Member("display", display);
        });
      });
      json.Member("text", display);
    });
  };
  auto quantity = [&](unsigned value, const char* unit, const char* code) {
    json.Object("valueQuantity", [&] {
      json.Member("value", value);
      json.Member("unit", unit);
      json.Member("system", kUcum);
      json.Member("code", code);
    });
  };
  // An entry: its resource (resourceType and, in a collection, its id first) and, in a
  // transaction, the conditional create of it.
  auto entry = [&](const char* type, const std::string& fullUrl, std::string_view system,
                   std::string_view key, auto&& members) {
    json.Object([&] {
      json.Member("fullUrl", fullUrl);
      json.Object("resource", [&] {
        json.Member("resourceType", type);
        // A collection is read as it is, so each resource has its own stable id.
        if (!transaction_) json.Member("id", std::string_view(fullUrl).substr(9));
        members();
      });
      if (!transaction_) return;
      // Created only if none with its identifier exists; the server assigns the ids.
      json.Object("request", [&] {
        json.Member("method", "POST");
        json.Member("url", type);
        json.Member("ifNoneExist", "identifier=" + UrlEncode(system) + "|" + UrlEncode(key));
      });
    });
    json.Flush();
  };

  auto observation = [&](const Kind& kind, const Measurement& m, const std::string& key,
                         const std::string& at) {
    json.Object("meta", [&] { json.Array("profile", [&] { json.String(kind.profile); }); });
    identifier(observationSystem_, key);
    json.Member("status", "final");
    json.Array("category", [&] {
      json.Object([&] {
        json.Array("coding", [&] {
          json.Object([&] {
            json.Member("system", "http://terminology.hl7.org/CodeSystem/observation-category");
            json.Member("code", "vital-signs");
            json.Member("display", "Vital Signs");
          });
        });
        json.Member("text", "Vital Signs");
      });
    });
    loinc(kind.loinc, kind.display);
    reference("subject", patientUrl_);
    json.Member("effectiveDateTime", at);
    reference("device", deviceUrl_);
    if (m.fileMissing) {
      json.Array("note", [&] {
        json.Object([&] {
          json.Member("text", "The recording of measurement " + std::to_string(m.number) +
                                  " is missing; these results come from the stored results index.");
        });
      });
    }
    const std::string_view code = kind.loinc;
    if (code == kPanel) {
      json.Array("component", [&] {
        json.Object([&] {
          loinc(kSystolic, "Systolic blood pressure");
          quantity(m.systolic, "mmHg", "mm[Hg]");
        });
        json.Object([&] {
          loinc(kDiastolic, "Diastolic blood pressure");
          quantity(m.diastolic, "mmHg", "mm[Hg]");
        });
      });
    } else if (code == kMeanPressure) {
      quantity(m.mean, "mmHg", "mm[Hg]");
    } else {
      quantity(m.pulseRate, "beats/minute", "/min");
    }
  };

  json.Object([&] {
    json.Member("resourceType", "Bundle");
    json.Member("type", transaction_ ? "transaction" : "collection");
    json.Array("entry", [&] {
      entry("Patient", patientUrl_, patientSystem_, code_, [&] {
        identifier(patientSystem_, code_);
        if (!patient_.name.empty()) {
          json.Array("name", [&] { json.Object([&] { json.Member("text", patient_.name); }); });
        }
      });
      entry("Device", deviceUrl_, kDeviceSystem, kDeviceKey, [&] {
        identifier(kDeviceSystem, kDeviceKey);
        json.Array("deviceName", [&] {
          json.Object([&] {
            json.Member("name", "Tensiovex");
            json.Member("type", "user-friendly-name");
          });
        });
        json.Object("type", [&] { json.Member("text", "Blood pressure and pulse wave measuring unit"); });
      });
      for (const Measurement& m : measurements_) {
        const std::string at = DateTime(m.measuredAt);
        for (const Kind& kind : kKinds) {
          const std::string key = KeyAfter(keyPrefix_, m, kind.loinc);
          entry("Observation", FullUrl(observationSystem_, key), observationSystem_, key,
                [&] { observation(kind, m, key, at); });
        }
      }
    });
  });
}

}  // namespace tvx::fhir
