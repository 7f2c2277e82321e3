#include "tools/fhir_bundle.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tvx::fhir {

namespace {

using nlohmann::ordered_json;

// The namespace of the program's name-based UUIDs; fixed for ever, since changing it would make
// every resource sent before look new to the servers.
constexpr std::array<uint8_t, 16> kUuidNamespace = {0x6f, 0x1c, 0x7a, 0x52, 0x3d, 0x0e, 0x4b, 0x8a,
                                                    0x9a, 0x61, 0x2f, 0x5e, 0x8c, 0x4d, 0x7b, 0x13};

constexpr const char* kLoinc = "http://loinc.org";
constexpr const char* kUcum = "http://unitsofmeasure.org";
constexpr const char* kVitalSignsProfile = "http://hl7.org/fhir/StructureDefinition/vitalsigns";
constexpr const char* kBloodPressureProfile = "http://hl7.org/fhir/StructureDefinition/bp";
constexpr const char* kHeartRateProfile = "http://hl7.org/fhir/StructureDefinition/heartrate";

constexpr const char* kPanel = "85354-9";
constexpr const char* kSystolic = "8480-6";
constexpr const char* kDiastolic = "8462-4";
constexpr const char* kMeanPressure = "8478-0";
constexpr const char* kHeartRate = "8867-4";

constexpr const char* kDeviceKey = "tensiovex-unit";

ordered_json Loinc(const char* code, const char* display) {
  return {{"coding", ordered_json::array({{{"system", kLoinc}, {"code", code}, {"display", display}}})},
          {"text", display}};
}

ordered_json MmHg(uint16_t value) {
  return {{"value", value}, {"unit", "mmHg"}, {"system", kUcum}, {"code", "mm[Hg]"}};
}

ordered_json Identifier(std::string_view system, const std::string& value) {
  return ordered_json::array({{{"system", system}, {"value", value}}});
}

std::string FullUrl(std::string_view system, std::string_view key) {
  std::string name(system);
  name += '|';
  name += key;
  return "urn:uuid:" + NameUuid(name);
}

ordered_json Observation(const char* profile, const std::string& system, const std::string& key,
                         const char* loinc, const char* display, const std::string& patientUrl,
                         const std::string& deviceUrl, const Measurement& m) {
  ordered_json o{{"resourceType", "Observation"},
                 {"meta", {{"profile", ordered_json::array({profile})}}},
                 {"identifier", Identifier(system, key)},
                 {"status", "final"},
                 {"category", ordered_json::array({{{"coding", ordered_json::array({{
                                                                   {"system",
                                                                    "http://terminology.hl7.org/"
                                                                    "CodeSystem/observation-category"},
                                                                   {"code", "vital-signs"},
                                                                   {"display", "Vital Signs"},
                                                               }})},
                                                    {"text", "Vital Signs"}}})},
                 {"code", Loinc(loinc, display)},
                 {"subject", {{"reference", patientUrl}}},
                 {"effectiveDateTime", DateTime(m.measuredAt)},
                 {"device", {{"reference", deviceUrl}}}};
  if (m.fileMissing) {
    o["note"] = ordered_json::array(
        {{{"text", "The recording of measurement " + std::to_string(m.number) +
                       " is missing; these results come from the stored results index."}}});
  }
  return o;
}

}  // namespace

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
  local.tm_isdst = -1;
  long offset = 0;
  const std::time_t when = std::mktime(&local);
  std::tm back{};
  if (when != static_cast<std::time_t>(-1) && localtime_r(&when, &back) != nullptr) offset = back.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:00%c%02ld:%02ld", 1900 + t.year, t.month, t.day,
                t.hour, t.minute, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return s;
}

std::string NameUuid(std::string_view name) {
  std::string input(kUuidNamespace.begin(), kUuidNamespace.end());
  input.append(name);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length < 16) {
    throw std::runtime_error("SHA-1 is not available");
  }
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
  // The time stamp is part of the key: a number freed and used again by a later measurement must
  // not look like the one sent before.
  char at[48];
  std::snprintf(at, sizeof at, "%04d-%02d-%02dT%02d:%02d", 1900 + m.measuredAt.year, m.measuredAt.month,
                m.measuredAt.day, m.measuredAt.hour, m.measuredAt.minute);
  return CanonicalCode(patient.code) + "/" + NameKey(patient.name) + "/" + std::to_string(m.number) + "/" +
         at + "/" + std::string(loinc);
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

ordered_json BuildBundle(const Patient& patient, const std::vector<Measurement>& measurements,
                         BundleType type) {
  const bool transaction = type == BundleType::Transaction;
  const std::string code = CanonicalCode(patient.code);
  const std::string patientSystem = PatientSystem(patient.listId);
  const std::string observationSystem = ObservationSystem(patient.listId);
  // The patient's fullUrl holds the name too, as the observations' identifiers do.
  const std::string patientUrl = FullUrl(patientSystem, code + "/" + NameKey(patient.name));
  const std::string deviceUrl = FullUrl(kDeviceSystem, kDeviceKey);

  ordered_json bundle{{"resourceType", "Bundle"}, {"type", transaction ? "transaction" : "collection"}};
  ordered_json& list = bundle["entry"] = ordered_json::array();
  list.get_ref<ordered_json::array_t&>().reserve(2 + 3 * measurements.size());
  // Each resource is moved into its entry, never copied.
  auto add = [&](const std::string& fullUrl, std::string_view system, const std::string& key,
                 ordered_json&& resource) {
    ordered_json entry{{"fullUrl", fullUrl}};
    const std::string resourceType = resource["resourceType"];
    if (transaction) {
      entry["resource"] = std::move(resource);
      // Created only if none with its identifier exists; the server assigns the ids.
      entry["request"] = {{"method", "POST"},
                          {"url", resourceType},
                          {"ifNoneExist", "identifier=" + UrlEncode(system) + "|" + UrlEncode(key)}};
    } else {
      // A collection is read as it is, so each resource has its own stable id.
      ordered_json r{{"resourceType", resourceType}, {"id", fullUrl.substr(9)}};
      for (auto it = resource.begin(); it != resource.end(); ++it) {
        if (it.key() != "resourceType") r[it.key()] = std::move(it.value());
      }
      entry["resource"] = std::move(r);
    }
    list.push_back(std::move(entry));
  };

  ordered_json p{{"resourceType", "Patient"}, {"identifier", Identifier(patientSystem, code)}};
  if (!patient.name.empty()) p["name"] = ordered_json::array({{{"text", patient.name}}});
  add(patientUrl, patientSystem, code, std::move(p));
  add(deviceUrl, kDeviceSystem, kDeviceKey,
      {{"resourceType", "Device"},
       {"identifier", Identifier(kDeviceSystem, kDeviceKey)},
       {"deviceName", ordered_json::array({{{"name", "Tensiovex"}, {"type", "user-friendly-name"}}})},
       {"type", {{"text", "Blood pressure and pulse wave measuring unit"}}}});

  auto observation = [&](const char* profile, const char* loinc, const char* display, const Measurement& m) {
    const std::string key = ObservationKey(patient, m, loinc);
    return std::pair{key,
                     Observation(profile, observationSystem, key, loinc, display, patientUrl, deviceUrl, m)};
  };
  for (const Measurement& m : measurements) {
    auto [panelKey, panel] =
        observation(kBloodPressureProfile, kPanel, "Blood pressure panel with all children optional", m);
    panel["component"] = ordered_json::array({
        {{"code", Loinc(kSystolic, "Systolic blood pressure")}, {"valueQuantity", MmHg(m.systolic)}},
        {{"code", Loinc(kDiastolic, "Diastolic blood pressure")}, {"valueQuantity", MmHg(m.diastolic)}},
    });
    add(FullUrl(observationSystem, panelKey), observationSystem, panelKey, std::move(panel));

    auto [meanKey, mean] = observation(kVitalSignsProfile, kMeanPressure, "Mean blood pressure", m);
    mean["valueQuantity"] = MmHg(m.mean);
    add(FullUrl(observationSystem, meanKey), observationSystem, meanKey, std::move(mean));

    auto [rateKey, rate] = observation(kHeartRateProfile, kHeartRate, "Heart rate", m);
    rate["valueQuantity"] = {
        {"value", m.pulseRate}, {"unit", "beats/minute"}, {"system", kUcum}, {"code", "/min"}};
    add(FullUrl(observationSystem, rateKey), observationSystem, rateKey, std::move(rate));
  }
  return bundle;
}

}  // namespace tvx::fhir
