#pragma once
// Sending a patient's transaction Bundle to a FHIR server: the Patient looked up first, so that
// results go only to the same person; what became of each entry; a time limit on the whole; and
// the token never shown, whatever the server sends back.
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tools/fhir_bundle.h"

namespace tvx::fhir {

struct PostFailure {
  std::string message;
  // The server could not be reached, or gave no answer within the time limit: what it holds now
  // is not known.
  bool noAnswer = false;
};

// The bearer token held in a file: the first line, without the blanks around it. Throws
// PostFailure when the file cannot be read, is empty or holds what a token cannot (a line break
// or a control character would add lines to the request). The token itself is never shown.
std::string ReadToken(const std::string& path);

// Throws PostFailure unless the base URL is http:// or https:// (and https:// when a token goes
// to another machine than this one).
void CheckBaseUrl(const std::string& baseUrl, bool withToken);

// Text from a server or from the HTTP library made fit to be shown: every piece of the token
// (eight characters of it or more, or the whole of a shorter one) and whatever follows "Bearer"
// replaced by "[hidden]", control characters shown as '?', a long text cut.
class Redactor {
 public:
  explicit Redactor(std::optional<std::string> token = std::nullopt) : token_(std::move(token)) {}
  std::string operator()(std::string_view text) const;

 private:
  std::optional<std::string> token_;
};

struct ServerOptions {
  std::string baseUrl;
  std::optional<std::string> token;
  std::chrono::seconds timeout{60};  // for the whole upload of one patient, look-up included
};

// What the server's Patient is looked up by, and the name it must have.
struct PatientMatch {
  std::string label;  // the access code, in messages
  std::string system;
  std::string value;
  std::string name;  // the list's, UTF-8
};

struct UploadCounts {
  std::size_t created = 0, existing = 0, refused = 0;
};

class Uploader {
 public:
  // `progress` gets a line now and then while an upload takes long. TLS certificates and host
  // names are always verified; redirects are not followed, so neither the results nor the token
  // go anywhere but the given address. Throws PostFailure for a base URL CheckBaseUrl refuses.
  Uploader(ServerOptions server, std::ostream& progress);
  ~Uploader();
  Uploader(const Uploader&) = delete;
  Uploader& operator=(const Uploader&) = delete;

  // Looks the Patient up by its identifier and sends the bundle only when the server holds no
  // Patient of that identifier, or one whose name is the list's (NormalName): a Patient of
  // another name is another person, and nothing is sent. With `entryLines`, one line per entry
  // and the counts go to `report`; every problem goes to `errors`. Returns whether the server
  // took every entry. Throws PostFailure when no answer could be had within the time limit.
  bool Upload(const PatientMatch& patient, const Bundle& bundle, std::ostream& report, std::ostream& errors,
              bool entryLines, UploadCounts& counts);

  const Redactor& redact() const { return redact_; }

 private:
  struct Transfer;
  // NOLINTNEXTLINE(bugprone-exception-escape): a JSON body's moves do not throw; a copy would
  struct Answer {
    long status = 0;
    nlohmann::ordered_json body;
  };
  Answer Request(const std::string& url, const std::string* body, const std::string& label);
  bool SamePatient(const PatientMatch& patient, std::ostream& errors);

  ServerOptions server_;
  std::string base_;
  Redactor redact_;
  std::ostream& progress_;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace tvx::fhir
