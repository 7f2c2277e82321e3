// Printing through libcups: a job is handed to the server in one piece, within a bounded time,
// on a thread of its own so that no server, however it misbehaves, holds the program longer.
#include <cups/cups.h>
#include <cups/pwg.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/cups.h"
#include "platform/timing.h"

namespace tvx::platform {
namespace {

namespace ps = printer_status;
using Steady = std::chrono::steady_clock;

// No job of the program's drivers comes near this (a screen is some 45 KB); a job that grows
// beyond it is not one of theirs and fails rather than taking all the memory.
constexpr size_t kMaxJobBytes = 64u << 20;

struct Deadline {
  Steady::time_point end;
  const std::atomic<bool>* abandoned = nullptr;
  bool passed() const { return Steady::now() >= end || (abandoned != nullptr && abandoned->load()); }
  int millisLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
    return left < 1 ? 1 : static_cast<int>(left);
  }
};

// libcups asks this each time a read or write has waited a second: go on until the deadline.
int KeepWaiting(http_t*, void* data) { return static_cast<const Deadline*>(data)->passed() ? 0 : 1; }

std::string ServerName() {
  const char* s = cupsServer();
  return s != nullptr ? s : "the CUPS server";
}

// One connection to the server and what was asked through it, freed in every case.
struct Session {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  ~Session() {
    if (info != nullptr) cupsFreeDestInfo(info);
    if (dest != nullptr) cupsFreeDests(1, dest);
    if (http != nullptr) httpClose(http);
  }
};

bool Submit(const CupsJob& job, const CupsDocument& document, Deadline& deadline, std::string* error) {
  Session s;
  int cancel = 0;
  s.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        deadline.millisLeft(), &cancel);
  if (s.http == nullptr) {
    *error = ServerName() + " does not answer";
    return false;
  }
  httpSetTimeout(s.http, 1.0, KeepWaiting, &deadline);
  s.dest = cupsGetNamedDest(s.http, job.queue.empty() ? nullptr : job.queue.c_str(), nullptr);
  if (s.dest == nullptr) {
    if (deadline.passed()) {
      *error = ServerName() + " does not answer";
    } else {
      *error = job.queue.empty() ? "no default printer on " + ServerName()
                                 : "no queue " + job.queue + " on " + ServerName();
    }
    return false;
  }
  s.info = cupsCopyDestInfo(s.http, s.dest);
  if (s.info == nullptr) {
    *error = "queue " + std::string(s.dest->name) + ": " + cupsLastErrorString();
    return false;
  }
  // The sheet the queue prints on unless asked otherwise (the user's own choice of media first,
  // then the queue's default); US letter when neither says.
  double width = 8.5;
  double height = 11.0;
  const char* media = cupsGetOption("media", s.dest->num_options, s.dest->options);
  if (media == nullptr) {
    ipp_attribute_t* byDefault = cupsFindDestDefault(s.http, s.dest, s.info, "media");
    if (byDefault != nullptr) media = ippGetString(byDefault, 0, nullptr);
  }
  pwg_media_t* sheet = media != nullptr ? pwgMediaForPWG(media) : nullptr;
  if (sheet == nullptr && media != nullptr) sheet = pwgMediaForLegacy(media);
  if (sheet != nullptr && sheet->width > 0 && sheet->length > 0) {
    width = sheet->width / 2540.0;
    height = sheet->length / 2540.0;
  }
  std::vector<uint8_t> bytes;
  if (!document(width, height, &bytes, error)) return false;
  if (deadline.passed()) {
    *error = ServerName() + " does not answer";
    return false;
  }

  int jobId = 0;
  const char* title = job.title.empty() ? "Tensiovex" : job.title.c_str();
  if (cupsCreateDestJob(s.http, s.dest, s.info, &jobId, title, 0, nullptr) > IPP_STATUS_OK_CONFLICTING ||
      jobId == 0) {
    *error = "queue " + std::string(s.dest->name) + " refuses the job: " + cupsLastErrorString();
    return false;
  }
  const char* format = job.raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  bool sent = cupsStartDestDocument(s.http, s.dest, s.info, jobId, title, format, 0, nullptr, 1) ==
              HTTP_STATUS_CONTINUE;
  constexpr size_t kChunk = size_t{64} * 1024;
  for (size_t at = 0; sent && at < bytes.size(); at += kChunk) {
    const size_t n = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
    sent = cupsWriteRequestData(s.http, reinterpret_cast<const char*>(bytes.data() + at), n) ==
           HTTP_STATUS_CONTINUE;
  }
  const ipp_status_t finished = cupsFinishDestDocument(s.http, s.dest, s.info);
  if (!sent || finished > IPP_STATUS_OK_CONFLICTING || deadline.passed()) {
    *error = "queue " + std::string(s.dest->name) + " did not take the job: " + cupsLastErrorString();
    // A job the program reports as failed must not come out of the printer later all the same.
    cupsCancelDestJob(s.http, s.dest, jobId);
    return false;
  }
  return true;
}

// The outcome of one submission, shared with the thread that makes it.
struct Delivery {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool ok = false;
  std::string error;
  std::atomic<bool> abandoned{false};
};

class CupsPrinter final : public Printer {
 public:
  CupsPrinter(std::string queue, bool raw, JobRenderer renderer)
      : queue_(std::move(queue)), raw_(raw), renderer_(std::move(renderer)) {}
  ~CupsPrinter() override {
    // A thread given up on still ends within its own deadline.
    for (std::thread& t : abandoned_) t.join();
  }

  uint8_t Initialise() override {
    bytes_.clear();
    error_ = false;
    return Status();
  }
  // The bytes go to memory: the printer never makes the drivers wait. A job that failed stays
  // failed until the next one starts.
  uint8_t Status() override { return error_ ? (ps::kIoError | ps::kSelected) : ps::kReady; }
  uint8_t Output(uint8_t byte) override {
    if (bytes_.size() >= kMaxJobBytes) {
      if (!error_) Report("the job grows beyond any print job's size");
      error_ = true;
    } else {
      bytes_.push_back(byte);
    }
    return Status();
  }
  void SetJobTitle(const std::string& title) override { title_ = title; }

  bool EndJob() override {
    std::vector<uint8_t> bytes;
    bytes.swap(bytes_);
    CupsJob job{queue_, title_, raw_};
    title_.clear();
    if (error_ || bytes.empty()) return !error_;
    if (!raw_ && !renderer_) {
      Report("this program cannot render print jobs for CUPS");
      return false;
    }

    auto delivery = std::make_shared<Delivery>();
    // The worker gives up a little before the printer's bound, so that it can still say why; the
    // wait here ends at the bound whatever the worker does.
    const Steady::time_point bound = Steady::now() + std::chrono::microseconds(timing::kPrinterBusyLimit);
    const Steady::time_point end = bound - std::chrono::seconds(2);
    std::thread worker;
    try {
      worker = std::thread([delivery, job = std::move(job), bytes = std::move(bytes), renderer = renderer_,
                            end] {
        Deadline deadline{end, &delivery->abandoned};
        const CupsDocument document = [&](double w, double h, std::vector<uint8_t>* out, std::string* error) {
          if (job.raw) {
            *out = bytes;
            return true;
          }
          return renderer(bytes, w, h, out, error);
        };
        std::string error;
        const bool ok = Submit(job, document, deadline, &error);
        std::lock_guard<std::mutex> lock(delivery->mutex);
        delivery->done = true;
        delivery->ok = ok;
        delivery->error = error;
        delivery->changed.notify_all();
      });
    } catch (const std::exception& e) {  // no thread to be had: the job fails, the program goes on
      Report(std::string("the job cannot be sent: ") + e.what());
      return false;
    }
    std::unique_lock<std::mutex> lock(delivery->mutex);
    const bool done = delivery->changed.wait_until(lock, bound, [&] { return delivery->done; });
    lock.unlock();
    if (!done) {
      delivery->abandoned = true;
      abandoned_.push_back(std::move(worker));
      Report(ServerName() + " does not answer");
      return false;
    }
    worker.join();
    if (!delivery->ok) Report(delivery->error);
    return delivery->ok;
  }

 private:
  // The beeps say that the job failed; the line on standard error says why.
  static void Report(const std::string& why) { std::cerr << "printer: " << why << std::endl; }

  std::string queue_;
  bool raw_;
  JobRenderer renderer_;
  std::vector<uint8_t> bytes_;
  std::string title_;
  bool error_ = false;
  std::vector<std::thread> abandoned_;
};

}  // namespace

bool SubmitCupsJob(const CupsJob& job, const CupsDocument& document, uint64_t limitMicros,
                   std::string* error) {
  Deadline deadline{Steady::now() + std::chrono::microseconds(limitMicros), nullptr};
  return Submit(job, document, deadline, error);
}

std::unique_ptr<Printer> MakeCupsPrinter(std::string queue, bool raw, JobRenderer renderer) {
  return std::make_unique<CupsPrinter>(std::move(queue), raw, std::move(renderer));
}

}  // namespace tvx::platform
