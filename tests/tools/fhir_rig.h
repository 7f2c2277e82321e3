#pragma once
// What the FHIR export's tests and its benchmark share: the tool run through the shell, the
// in-memory FHIR server of an independent implementation (Medplum, installed from the npm
// registry into the build folder) on a free loopback port, small loopback servers of the tests'
// own that misbehave, and a clinic's list of patients with their stored results.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "formats/measurement_file.h"
#include "formats/trend_index.h"
#include "formats/user_list.h"
#include "tests/test_user.h"

namespace tvx::testing {

struct ToolRun {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `command` through the shell, in the Rome time zone (so the offsets are known), outputs apart.
inline ToolRun Shell(const std::filesystem::path& scratch, const std::string& command) {
  const std::string out = (scratch / "run.out").string(), err = (scratch / "run.err").string();
  const int raw =
      std::system(("TZ=Europe/Rome " + command + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

inline const std::string kExport = std::string(TVX_BUILD_DIR) + "/tensiovex-export";
inline const std::string kNodeDir = std::string(TVX_BUILD_DIR) + "/fhir_node";

// Why the FHIR packages are not there, or nothing when they are.
inline std::optional<std::string> NodeUnavailable() {
  if (std::filesystem::exists(kNodeDir + "/installed")) return std::nullopt;
  const std::string why = Slurp(kNodeDir + "/unavailable");
  return why.empty() ? "the FHIR test packages were not installed (build the target fhir_test_packages)"
                     : why;
}

inline ToolRun Node(const std::filesystem::path& scratch, const std::string& args) {
  return Shell(scratch, "node '" + kNodeDir + "/fhir_tool.mjs' " + args);
}

// The in-memory FHIR server on a free loopback port, stopped with its owner.
class FhirServer {
 public:
  explicit FhirServer(const std::vector<std::string>& options = {}) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server ends with the test even when the test program dies.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      std::vector<std::string> args{"node", kNodeDir + "/fhir_tool.mjs", "serve"};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("node", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Loading the definitions takes a few seconds; a server that never says its port is a failure.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 120000) > 0) {
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (line.rfind("listening ", 0) == 0) port_ = std::stoi(line.substr(10));
  }
  ~FhirServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  FhirServer(const FhirServer&) = delete;
  FhirServer& operator=(const FhirServer&) = delete;
  int port() const { return port_; }
  std::string base(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/fhir/R4";
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// How many resources of a type the server holds, or -1 when it cannot say.
inline int Count(const std::filesystem::path& scratch, const FhirServer& server, const std::string& type) {
  const ToolRun r = Node(scratch, "get '" + server.base() + "/" + type + "?_count=1'");
  if (r.status != 0) return -1;
  const auto answer = nlohmann::json::parse(r.out, nullptr, false);
  return answer.is_object() && answer.contains("total") ? answer["total"].get<int>() : -1;
}

// A loopback HTTP server of the test's own, one connection at a time. `answer` is given the
// request (headers and body) and returns the whole response; a response of nothing means the
// server accepts and never answers.
class LoopbackServer {
 public:
  using Answer = std::function<std::string(const std::string& request)>;
  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      throw std::runtime_error("the test's loopback server cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    for (int fd : held_) ::close(fd);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/fhir"; }

  static std::string Response(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/fhir+json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
  // The value of a request's header, or nothing.
  static std::string Header(const std::string& request, const std::string& name) {
    const std::string head = request.substr(0, request.find("\r\n\r\n"));
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
      at += 2;
      if (head.size() >= at + name.size() + 1 &&
          ::strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 && head[at + name.size()] == ':') {
        const size_t from = head.find_first_not_of(' ', at + name.size() + 1);
        return head.substr(from, head.find("\r\n", from) - from);
      }
    }
    return "";
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buf[65536];
      size_t want = std::string::npos;
      while (want == std::string::npos || request.size() < want) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 5000) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
        const size_t end = request.find("\r\n\r\n");
        if (want == std::string::npos && end != std::string::npos) {
          const std::string length = Header(request, "Content-Length");
          want = end + 4 + (length.empty() ? 0 : std::stoul(length));
        }
      }
      const std::string response = answer_(request);
      if (response.empty()) {
        held_.push_back(fd);  // open and silent until the server is stopped
        continue;
      }
      size_t done = 0;
      while (done < response.size()) {
        const ssize_t n = ::write(fd, response.data() + done, response.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// One user of a clinic's list and the results stored for it.
struct ClinicPatient {
  std::string code;
  std::string name;  // code page 437
  uint16_t measurements = 0;
  std::string directory = "A:\\";
  bool repeatFirst = false;  // the index repeats its first entry, as a damaged one can
};

// USER.NME in `folder` with these users, added in this order with their chains as measure makes
// them, and for each user in A:\ its trend index and measurement files.
inline void WriteClinic(const std::filesystem::path& folder, const std::vector<ClinicPatient>& patients) {
  std::vector<ListedUser> users;
  for (const ClinicPatient& p : patients) users.push_back({p.name, p.code, p.directory});
  const std::vector<uint8_t> list = UserListBytes(users, patients.empty() ? 0 : 1);
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("USER.NME", list);

  for (size_t i = 0; i < patients.size(); ++i) {
    const ClinicPatient& p = patients[i];
    if (p.measurements == 0 || p.directory != "A:\\") continue;
    auto file = [&](const std::string& extension) {
      std::string name;
      AppendStemTo(name, MakeFileStem(p.code));
      return name + extension;
    };
    std::vector<TrendEntry> trend;
    for (uint16_t k = 1; k <= p.measurements; ++k) {
      auto record = std::make_unique<MeasurementRecord>();
      record->ZeroOffset = 4;
      record->SampleCount = 100;
      record->MeasuredAt = {static_cast<uint8_t>(120 + k / 300), static_cast<uint8_t>(1 + k / 28 % 10),
                            static_cast<uint8_t>(1 + k % 28), static_cast<uint8_t>(7 + i % 12),
                            static_cast<uint8_t>(k % 60)};
      record->Systolic = static_cast<uint16_t>(110 + (k + i) % 40);
      record->Diastolic = static_cast<uint16_t>(70 + k % 15);
      record->MeanPressure = static_cast<uint16_t>(85 + k % 20);
      record->PulseRate = static_cast<uint16_t>(60 + (k * 7 + i) % 30);
      write(file(Base36Extension(k)), SerialiseMeasurementFile(*record));
      trend.push_back(TrendEntry::FromRecord(*record, k));
    }
    if (p.repeatFirst) trend.push_back(trend.front());
    std::vector<uint8_t> index((trend.size() + 1) * kTrendRecordSize, 0);
    TrendIndexHeader h;
    h.count = static_cast<uint16_t>(trend.size());
    h.Encode(std::span<uint8_t, kTrendRecordSize>(index.data(), kTrendRecordSize));
    for (size_t k = 0; k < trend.size(); ++k) {
      trend[k].Encode(
          std::span<uint8_t, kTrendRecordSize>(index.data() + (k + 1) * kTrendRecordSize, kTrendRecordSize));
    }
    write(file("&D"), index);
  }
}

}  // namespace tvx::testing
