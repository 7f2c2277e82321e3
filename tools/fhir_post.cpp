/*
 * Makes HTTP requests with one libcurl handle and turns the JSON answers into counts, report lines
 * and errors. Upload starts the clock, lets SamePatient ask by GET, and posts the bundle only on
 * its yes. Both go through Request, which takes its time limit from the deadline Upload has put
 * into the shared Transfer, so Upload must set that first. A failed transfer is thrown as
 * PostFailure, while a refusal or an answer of the wrong form goes to the error stream and gives
 * false. Server text picked for a message passes through the Redactor before it is written.
 */
#include "tools/fhir_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace tvx::fhir {

namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// No FHIR server's answer to one patient's results comes near this; a longer one is not read.
constexpr size_t kMaxAnswer = 256u << 20;
// ReadToken refuses a file whose first 65536 bytes hold no line break.
constexpr size_t kMaxTokenFile = 64u << 10;
// Of a server's text, no more is looked at, nor shown.
constexpr size_t kMaxLooked = 64u << 10;
// Counted in bytes of output and checked before each piece, so a mark begun at 499 bytes still
// goes in whole: 499 + 8 for "[hidden]" + 3 for "..." gives 510.
constexpr size_t kMaxShown = 500;
// The shortest piece of a token that is hidden wherever it appears.
constexpr size_t kTokenPiece = 8;
// An upload says how it goes once it has taken this long, and then every few seconds.
constexpr auto kFirstProgress = std::chrono::seconds(2);
constexpr auto kProgressEvery = std::chrono::seconds(5);

// The diagnostics of an OperationOutcome, as the server wrote them (not yet fit to show).
std::string OutcomeText(const ordered_json& outcome) {
  std::string text;
  // A discarded parse result is no object and gives an empty text here. The const operator[] of
  // nlohmann::json must not be given a missing key, hence a contains before each access.
  if (!outcome.is_object() || !outcome.contains("issue") || !outcome["issue"].is_array()) return text;
  for (const auto& issue : outcome["issue"]) {
    std::string one;
    if (issue.contains("diagnostics") && issue["diagnostics"].is_string()) one = issue["diagnostics"];
    // The text of details stands in only where an issue has no diagnostics, so one issue never
    // adds both.
    if (one.empty() && issue.contains("details") && issue["details"].is_object() &&
        issue["details"].contains("text") && issue["details"]["text"].is_string()) {
      one = issue["details"]["text"];
    }
    if (!one.empty()) text += (text.empty() ? "" : "; ") + one;
    // Checked after the issue is added, so the text may pass the limit by one issue; the Redactor
    // does the exact cut.
    if (text.size() > kMaxLooked) break;
  }
  return text;
}

// libcurl calls this for each piece of the body as it arrives. Returning fewer bytes than were
// given makes curl_easy_perform fail, which Request throws as a PostFailure, so a truncated answer
// is never parsed.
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

// One part of a parsed URL, or an empty string when the URL lacks it. The text belongs to
// libcurl's allocator: it is copied and then given back with curl_free.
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

}  // namespace

std::string ReadToken(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PostFailure{"cannot read the token file " + path};
  // Only the start is read: a token is a line, and a file without an end (a device) must not
  // hold the export up.
  std::string text(kMaxTokenFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail bits on a good read, so only the bad bit
  // is an error; gcount then says how much was read.
  if (in.bad()) throw PostFailure{"cannot read the token file " + path};
  text.resize(static_cast<size_t>(in.gcount()));
  const size_t end = text.find('\n');
  // A buffer filled to the end without a line break means the line goes on beyond what was read: a
  // part of a token must not pass for the whole.
  if (end == std::string::npos && text.size() == kMaxTokenFile) {
    throw PostFailure{"the token file " + path + " does not start with a line that could be a token"};
  }
  // Without a line break end is npos, the largest size_t, and min keeps the whole text: a last
  // line needs no break.
  text.resize(std::min(end, text.size()));
  // The carriage return is among the blanks, so a file with CRLF line ends gives the same token.
  const size_t first = text.find_first_not_of(" \t\r");
  const size_t last = text.find_last_not_of(" \t\r");
  std::string token = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  if (token.empty()) throw PostFailure{"the token file " + path + " holds no token on its first line"};
  for (char c : token) {
    const auto b = static_cast<unsigned char>(c);
    // Blanks inside the token and bytes above 0x7E are refused too. The cast matters where char is
    // signed: there a byte such as 0xC3 would compare as negative.
    if (b < 0x21 || b > 0x7E) {
      throw PostFailure{"the token file " + path + " holds characters a bearer token cannot have"};
    }
  }
  return token;
}

void CheckBaseUrl(const std::string& baseUrl, bool withToken) {
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  // With no flags set, libcurl accepts only a URL that names its scheme; a bare "example.org/fhir"
  // is refused here.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, baseUrl.c_str(), 0) != CURLUE_OK) {
    throw PostFailure{"--post wants the server's base URL (http://... or https://...), not " +
                      Redactor()(baseUrl)};
  }
  const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    throw PostFailure{"--post wants an http:// or https:// address, not " + Redactor()(baseUrl)};
  }
  if (withToken && scheme == "http" && !IsLoopback(Part(url.get(), CURLUPART_HOST))) {
    throw PostFailure{"a token is sent only over https:// (or to this machine's loopback address)"};
  }
}

std::string Redactor::operator()(std::string_view text) const {
  bool cut = text.size() > kMaxLooked;
  text = text.substr(0, kMaxLooked);
  // One flag for each byte of the text. The searches below only set flags and the text is
  // rewritten once at the end, so overlapping finds merge and no replacement shifts a later
  // position.
  std::vector<bool> hidden(text.size(), false);
  auto hide = [&](size_t from, size_t count) {
    std::fill_n(hidden.begin() + static_cast<long>(from), count, true);
  };
  if (token_ && !token_->empty()) {
    const std::string_view token = *token_;
    if (token.size() < kTokenPiece) {
      // Going on at at + 1 finds overlapping copies as well: the token "aa" in "aaa" is found at 0
      // and 1, and all three bytes are hidden.
      for (size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
        hide(at, token.size());
      }
    } else {
      // Any piece of the token: a server may echo a part of it, or a cut may split it.
      std::unordered_set<std::string_view> pieces;
      // A token of 10 characters gives 3 pieces, from 0, 1 and 2. A text that holds its first 9
      // matches at two neighbouring places, and the two runs of 8 together hide all 9. The views
      // point into token_, which outlives the set.
      for (size_t i = 0; i + kTokenPiece <= token.size(); ++i) pieces.insert(token.substr(i, kTokenPiece));
      for (size_t i = 0; i + kTokenPiece <= text.size(); ++i) {
        if (pieces.count(text.substr(i, kTokenPiece)) > 0) hide(i, kTokenPiece);
      }
    }
  }
  // Whatever credential a server repeats after "Bearer", whether it is this token or not.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Blanks, quotes, commas and semicolons end a credential. Bytes from 0x80 up belong to it,
  // thanks to the unsigned comparison.
  auto credentialChar = [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && c != '"' && c != '\'' && c != ',' && c != ';' && c != 0x7F;
  };
  constexpr std::string_view kBearer = "bearer";
  for (size_t i = 0; i + kBearer.size() < text.size(); ++i) {
    size_t k = 0;
    while (k < kBearer.size() && lower(text[i + k]) == kBearer[k]) ++k;
    if (k < kBearer.size()) continue;
    size_t at = i + k;
    // The word must be followed by a blank, so "bearer_token" is left alone. In "Bearer abc" at
    // moves from 6 to 7 and end stops at 10, which hides bytes 7 to 9 and keeps the word itself.
    if (at >= text.size() || (text[at] != ' ' && text[at] != '\t')) continue;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = at;
    while (end < text.size() && credentialChar(text[end])) ++end;
    hide(at, end - at);
    i = end > i ? end - 1 : i;
  }

  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cut comes after the hiding, so a token lying across the 500th byte has already been
    // recognised as a whole.
    if (out.size() >= kMaxShown) {
      cut = true;
      break;
    }
    // A whole run of hidden bytes becomes one mark, which does not tell how long the hidden text
    // was.
    if (hidden[i]) {
      out += "[hidden]";
      while (i + 1 < text.size() && hidden[i + 1]) ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    // A line break from the server becomes '?' too, so its text cannot start a line of its own in
    // the messages. Bytes of UTF-8 beyond ASCII pass unchanged.
    out += (b < 0x20 || b == 0x7F) ? '?' : text[i];
  }
  return cut ? out + "..." : out;
}

// One connection to the server, kept between requests, and the time limit of the upload under
// way.
struct Uploader::Transfer {
  // What the handle points to outlives it (members end in the reverse order).
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // libcurl writes here during a transfer, so the buffer lives as long as the handle rather than
  // in Request.
  char error[CURL_ERROR_SIZE] = "";
  std::unique_ptr<CURL, CurlDeleter> curl{curl_easy_init()};
  // Upload sets start and deadline once for look-up and transaction together; lastProgress has a
  // meaning only once said is true.
  Clock::time_point start, deadline, lastProgress;
  std::string label;
  std::ostream* progress = nullptr;
  std::chrono::seconds timeout{};
  bool said = false;

  // libcurl calls this often during a transfer, and any return but 0 would abort it. Calls at 1,
  // 2, 4 and 7 seconds print at 2 and 7: the first line waits for kFirstProgress, later ones for
  // kProgressEvery. The progress pointer must have been set by Upload.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = Clock::now();
    if (now - t->start < kFirstProgress || (t->said && now - t->lastProgress < kProgressEvery)) return 0;
    t->said = true;
    t->lastProgress = now;
    const long took =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - t->start).count());
    *t->progress << "tensiovex-export: " << t->label << ": ";
    // A GET has no upload total, and a finished POST has sent it all: in both cases only the
    // answer is outstanding.
    if (upTotal > 0 && upNow < upTotal) {
      *t->progress << upNow / 1024 << " of " << upTotal / 1024 << " KiB sent";
    } else {
      *t->progress << "waiting for the server's answer";
    }
    *t->progress << ", " << took << " s (at most " << t->timeout.count() << " s)\n" << std::flush;
    return 0;
  }
};

// redact_ copies the token from server_, not from the moved-from parameter; this holds because
// server_ is declared before redact_ in the class.
Uploader::Uploader(ServerOptions server, std::ostream& progress)
    : server_(std::move(server)), redact_(server_.token), progress_(progress), transfer_(new Transfer) {
  CheckBaseUrl(server_.baseUrl, server_.token.has_value());
  // Requests go to the base itself and below; a trailing slash would name another resource on
  // some servers.
  base_ = server_.baseUrl;
  while (base_.size() > 1 && base_.back() == '/') base_.pop_back();
  if (!transfer_->curl) throw PostFailure{"cannot start the HTTP library"};
}

// Defined here because the unique_ptr can delete a Transfer only where that type is complete; the
// header merely declares it.
Uploader::~Uploader() = default;

// A null body makes a GET, any other a POST. An HTTP error status is returned like any answer, for
// the caller to judge; only a failed transfer or a spent time limit throws.
Uploader::Answer Uploader::Request(const std::string& url, const std::string* body,
                                   const std::string& label) {
  Transfer& t = *transfer_;
  // What the look-up used is taken from the transaction's share: with a limit of 60 s and a
  // look-up of 10 s, the POST has 50 s.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now());
  const std::string limit = std::to_string(server_.timeout.count()) + " s (--timeout)";
  // Zero must not reach libcurl, where a timeout of 0 means no limit at all.
  if (left.count() <= 0) throw PostFailure{"no answer from " + redact_(base_) + " within " + limit, true};
  CURL* c = t.curl.get();
  curl_easy_reset(c);  // the connection stays open for the next request
  std::string answer;
  auto& headers = t.headers;
  // Frees the list of the request before. That must come after curl_easy_reset, when the handle no
  // longer points to it.
  headers.reset(curl_slist_append(nullptr, "Accept: application/fhir+json"));
  if (body != nullptr) {
    // curl_slist_append returns the head of the whole list, so the pointer gives up its ownership
    // and takes the result back, lest the list be freed twice.
    headers.reset(curl_slist_append(headers.release(), "Content-Type: application/fhir+json; charset=utf-8"));
    headers.reset(curl_slist_append(headers.release(), "Prefer: return=minimal"));
  }
  char* error = t.error;
  error[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // Connecting may take 30 s at most, and less when less is left of the whole.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<int64_t>(left.count(), 30000)));
  if (body != nullptr) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy the body: the caller's string must stay unchanged until
    // curl_easy_perform returns. The explicit size spares it from looking for a terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  if (server_.token) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
    curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, server_.token->c_str());
  }
  t.label = label;
  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    throw PostFailure{"no answer from " + redact_(base_) + " within " + limit +
                          (body != nullptr ? "; the server may yet take the transaction (sending again "
                                             "creates nothing twice)"
                                           : ""),
                      true};
  }
  if (result != CURLE_OK) {
    throw PostFailure{
        "cannot send to " + redact_(base_) + ": " + redact_(*error ? error : curl_easy_strerror(result)),
        true};
  }
  Answer a;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  // With exceptions off, an answer that is not JSON gives a discarded value; it fails the
  // is_object tests of the callers.
  a.body = ordered_json::parse(answer, nullptr, false);
  return a;
}

namespace {

// The names a server's Patient goes by: each name's text, and its given names with the family
// name on either side.
std::vector<std::string> NamesOf(const ordered_json& patient) {
  std::vector<std::string> names;
  if (!patient.contains("name") || !patient["name"].is_array()) return names;
  for (const ordered_json& n : patient["name"]) {
    if (!n.is_object()) continue;
    if (n.contains("text") && n["text"].is_string()) names.push_back(n["text"]);
    std::string given;
    if (n.contains("given") && n["given"].is_array()) {
      for (const ordered_json& g : n["given"]) {
        if (g.is_string()) given += (given.empty() ? "" : " ") + g.get<std::string>();
      }
    }
    const std::string family =
        n.contains("family") && n["family"].is_string() ? n["family"].get<std::string>() : "";
    // Given "Mario" and family "Rossi" yield "Mario Rossi" and "Rossi Mario", as the list may hold
    // either order. With one part missing a blank is left at one end, which NormalName drops
    // before comparing.
    if (!given.empty() || !family.empty()) {
      std::string givenFirst = given;
      givenFirst += ' ';
      givenFirst += family;
      std::string familyFirst = family;
      familyFirst += ' ';
      familyFirst += given;
      names.push_back(std::move(givenFirst));
      names.push_back(std::move(familyFirst));
    }
  }
  return names;
}

}  // namespace

bool Uploader::SamePatient(const PatientMatch& patient, std::ostream& errors) {
  const std::string who = "tensiovex-export: " + patient.label + ": ";
  // System and value are encoded apart from each other, so a '|' inside either cannot be taken for
  // the separator.
  const Answer a =
      Request(base_ + "/Patient?identifier=" + UrlEncode(patient.system) + "|" + UrlEncode(patient.value),
              nullptr, patient.label);
  if (a.status < 200 || a.status > 299) {
    const std::string why = redact_(OutcomeText(a.body));
    errors << who << "the server refused to look the patient up: HTTP " << a.status
           << (why.empty() ? "" : ": " + why) << "\n";
    return false;
  }
  if (!a.body.is_object() || a.body.value("resourceType", std::string()) != "Bundle") {
    errors << who << "the server answered the look-up of the patient without a Bundle\n";
    return false;
  }
  // Points into a.body, so a must stay alive and unchanged until the end of the method.
  std::vector<const ordered_json*> found;
  if (a.body.contains("entry") && a.body["entry"].is_array()) {
    for (const ordered_json& e : a.body["entry"]) {
      if (!e.is_object() || !e.contains("resource") || !e["resource"].is_object()) continue;
      const ordered_json& r = e["resource"];
      // An entry that states no search mode counts as a match; included resources and outcomes,
      // which carry another mode, do not.
      const bool match = !e.contains("search") || !e["search"].is_object() ||
                         e["search"].value("mode", std::string("match")) == "match";
      if (match && r.value("resourceType", std::string()) == "Patient") found.push_back(&r);
    }
  }
  const std::string identifier = patient.system + "|" + patient.value;
  // An unknown patient is no obstacle: the bundle brings the Patient along.
  if (found.empty()) return true;
  if (found.size() > 1) {
    errors << who << "the server holds " << found.size() << " Patients with the identifier " << identifier
           << ": nothing of this patient is sent\n";
    return false;
  }
  const std::vector<std::string> names = NamesOf(*found[0]);
  const std::string ours = NormalName(patient.name);
  // One matching name among several is enough. A Patient without a name matches only a list entry
  // whose name is empty too.
  if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return NormalName(n) == ours; }) ||
      (names.empty() && ours.empty())) {
    return true;
  }
  const std::string id = found[0]->value("id", std::string());
  errors << who << "the server's Patient/" << redact_(id) << " with the identifier " << identifier << " is "
         << (names.empty() ? "without a name" : "\"" + redact_(names[0]) + "\"") << ", but the list's user "
         << patient.label << " is \"" << redact_(patient.name)
         << "\": another person, so nothing of this patient is sent\n";
  return false;
}

bool Uploader::Upload(const PatientMatch& patient, const Bundle& bundle, std::ostream& report,
                      std::ostream& errors, bool entryLines, UploadCounts& counts) {
  Transfer& t = *transfer_;
  t.start = Clock::now();
  t.deadline = t.start + server_.timeout;
  t.progress = &progress_;
  t.timeout = server_.timeout;
  t.said = false;
  // Cleared first, so every return before the entries are read leaves the counts at zero.
  counts = {};
  if (!SamePatient(patient, errors)) return false;

  const std::string who = "tensiovex-export: " + patient.label + ": ";
  const std::string body = bundle.Text();
  const Answer a = Request(base_, &body, patient.label);
  const ordered_json& reply = a.body;
  if (a.status < 200 || a.status > 299) {
    const std::string why = redact_(OutcomeText(reply));
    errors << who << "the server refused the transaction: HTTP " << a.status
           << (why.empty() ? "" : ": " + why) << "\n";
    return false;
  }
  if (!reply.is_object() || reply.value("resourceType", std::string()) != "Bundle" ||
      !reply.contains("entry") || !reply["entry"].is_array()) {
    errors << who << "the server answered HTTP " << a.status << " without a transaction-response Bundle\n";
    return false;
  }
  const ordered_json& got = reply["entry"];
  const size_t sent = bundle.EntryCount();
  // Entries of the answer are matched to those sent by position alone, so with a different number
  // no label could be relied on.
  if (got.size() != sent) {
    errors << who << "the server answered " << got.size() << " entries for the " << sent << " sent\n";
    return false;
  }
  for (size_t i = 0; i < sent; ++i) {
    // An entry without a response reads as an empty object; its status is then empty and it is
    // counted as refused.
    const ordered_json& r =
        got[i].is_object() && got[i].contains("response") ? got[i]["response"] : ordered_json::object();
    const std::string line = r.is_object() ? r.value("status", std::string()) : std::string();
    // The status is text such as "201 Created", of which atoi takes the leading number; an empty
    // one gives 0 and falls to the refused.
    const int code = std::atoi(line.c_str());
    const std::string location = r.is_object() ? redact_(r.value("location", std::string())) : "";
    if (code == 201) {
      ++counts.created;
      if (entryLines) report << bundle.EntryLabel(i) << ": created " << location << "\n";
    } else if (code >= 200 && code <= 299) {
      ++counts.existing;
      if (entryLines) report << bundle.EntryLabel(i) << ": already on the server " << location << "\n";
    } else {
      // A refusal does not end the loop, so each refused entry gets its own line in errors, even
      // without entryLines.
      ++counts.refused;
      const std::string why =
          r.is_object() && r.contains("outcome") ? redact_(OutcomeText(r["outcome"])) : "";
      errors << who << bundle.EntryLabel(i) << ": refused (" << (line.empty() ? "no status" : redact_(line))
             << ")" << (why.empty() ? "" : ": " + why) << "\n";
    }
  }
  if (entryLines) {
    report << counts.created << " created, " << counts.existing << " already on the server, "
           << counts.refused << " refused\n";
  }
  return counts.refused == 0;
}

}  // namespace tvx::fhir
