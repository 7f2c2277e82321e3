#include "tools/fhir_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

namespace tvx::fhir {

namespace {

using nlohmann::ordered_json;

// No FHIR server's answer to one patient's results comes near this; a longer one is not read.
constexpr size_t kMaxAnswer = 256u << 20;
constexpr size_t kMaxTokenFile = 64u << 10;

// Text from the server goes to a terminal: control characters are shown as '?', and a long
// diagnostic is cut.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 500)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return text.size() > 500 ? out + "..." : out;
}

std::string OutcomeText(const ordered_json& outcome) {
  std::string text;
  if (!outcome.is_object() || !outcome.contains("issue") || !outcome["issue"].is_array()) return text;
  for (const auto& issue : outcome["issue"]) {
    std::string one;
    if (issue.contains("diagnostics") && issue["diagnostics"].is_string()) one = issue["diagnostics"];
    if (one.empty() && issue.contains("details") && issue["details"].is_object() &&
        issue["details"].contains("text") && issue["details"]["text"].is_string()) {
      one = issue["details"]["text"];
    }
    if (!one.empty()) text += (text.empty() ? "" : "; ") + one;
  }
  return Shown(text);
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<std::string*>(user);
  if (answer->size() + size * count > kMaxAnswer) return 0;  // ends the transfer with an error
  answer->append(data, size * count);
  return size * count;
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return "";
  std::string out = text;
  curl_free(text);
  return out;
}

// Only an address, never a name that merely begins like one ("127.example.org"), counts as this
// machine: a bearer token sent in clear to a name would go wherever that name points.
bool IsLoopback(const std::string& host) {
  in_addr v4{};
  return host == "localhost" || host == "[::1]" ||
         (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
}

std::string EntryLabel(const ordered_json& entry) {
  std::string label = "entry";
  if (entry.contains("resource") && entry["resource"].is_object()) {
    const ordered_json& r = entry["resource"];
    label = r.value("resourceType", std::string("entry"));
    if (r.contains("identifier") && r["identifier"].is_array() && !r["identifier"].empty()) {
      label += " " + r["identifier"][0].value("value", std::string());
    }
  }
  return label;
}

}  // namespace

std::string ReadToken(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PostFailure{"cannot read the token file " + path};
  // Only the start is read: a token is a line, and a file without an end (a device) must not
  // hold the export up.
  std::string text(kMaxTokenFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw PostFailure{"cannot read the token file " + path};
  text.resize(static_cast<size_t>(in.gcount()));
  const size_t end = text.find('\n');
  if (end == std::string::npos && text.size() == kMaxTokenFile) {
    throw PostFailure{"the token file " + path + " does not start with a line that could be a token"};
  }
  text.resize(std::min(end, text.size()));
  const size_t first = text.find_first_not_of(" \t\r");
  const size_t last = text.find_last_not_of(" \t\r");
  std::string token = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  if (token.empty()) throw PostFailure{"the token file " + path + " holds no token on its first line"};
  for (char c : token) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E) {
      throw PostFailure{"the token file " + path + " holds characters a bearer token cannot have"};
    }
  }
  return token;
}

void CheckBaseUrl(const std::string& baseUrl, bool withToken) {
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, baseUrl.c_str(), 0) != CURLUE_OK) {
    throw PostFailure{"--post wants the server's base URL (http://... or https://...), not " +
                      Shown(baseUrl)};
  }
  const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    throw PostFailure{"--post wants an http:// or https:// address, not " + Shown(baseUrl)};
  }
  if (withToken && scheme == "http" && !IsLoopback(Part(url.get(), CURLUPART_HOST))) {
    throw PostFailure{"a token is sent only over https:// (or to this machine's loopback address)"};
  }
}

bool PostTransaction(const std::string& baseUrl, const std::optional<std::string>& token,
                     const ordered_json& bundle, std::ostream& report) {
  CheckBaseUrl(baseUrl, token.has_value());
  // The transaction goes to the base itself; a trailing slash would name another resource on
  // some servers.
  std::string target = baseUrl;
  while (target.size() > 1 && target.back() == '/') target.pop_back();

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw PostFailure{"cannot start the HTTP library"};
  const std::string body = bundle.dump();
  std::string answer;
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/fhir+json; charset=utf-8"));
  headers.reset(curl_slist_append(headers.release(), "Accept: application/fhir+json"));
  headers.reset(curl_slist_append(headers.release(), "Prefer: return=minimal"));
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 900L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (token) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
    curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, token->c_str());
  }
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    throw PostFailure{"cannot send to " + Shown(target) + ": " +
                      Shown(*error ? error : curl_easy_strerror(result))};
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  ordered_json reply = ordered_json::parse(answer, nullptr, false);
  if (status < 200 || status > 299) {
    const std::string why = OutcomeText(reply);
    report << "the server refused the transaction: HTTP " << status << (why.empty() ? "" : ": " + why)
           << "\n";
    return false;
  }
  if (!reply.is_object() || reply.value("resourceType", std::string()) != "Bundle" ||
      !reply.contains("entry") || !reply["entry"].is_array()) {
    report << "the server answered HTTP " << status << " without a transaction-response Bundle\n";
    return false;
  }
  const ordered_json& sent = bundle["entry"];
  const ordered_json& got = reply["entry"];
  if (got.size() != sent.size()) {
    report << "the server answered " << got.size() << " entries for the " << sent.size() << " sent\n";
    return false;
  }
  size_t created = 0, existing = 0, refused = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    const ordered_json& r = got[i].contains("response") ? got[i]["response"] : ordered_json::object();
    const std::string line = r.is_object() ? r.value("status", std::string()) : std::string();
    const int code = std::atoi(line.c_str());
    const std::string location = r.is_object() ? Shown(r.value("location", std::string())) : "";
    report << EntryLabel(sent[i]) << ": ";
    if (code == 201) {
      ++created;
      report << "created " << location << "\n";
    } else if (code >= 200 && code <= 299) {
      ++existing;
      report << "already on the server " << location << "\n";
    } else {
      ++refused;
      const std::string why = r.is_object() && r.contains("outcome") ? OutcomeText(r["outcome"]) : "";
      report << "refused (" << (line.empty() ? "no status" : Shown(line)) << ")"
             << (why.empty() ? "" : ": " + why) << "\n";
    }
  }
  report << created << " created, " << existing << " already on the server, " << refused << " refused\n";
  return refused == 0;
}

}  // namespace tvx::fhir
