#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace tvx::platform {

// A printer in memory, for tests: keeps every byte, and can be switched off (out of paper) or
// made to stay busy.
class MemoryPrinter final : public Printer {
 public:
  uint8_t Initialise() override { return Status(); }
  uint8_t Status() override {
    ++statusReads;
    if (offline) return printer_status::kOutOfPaper | printer_status::kIoError;
    if (busy) return printer_status::kSelected;
    return printer_status::kReady;
  }
  uint8_t Output(uint8_t byte) override {
    bytes.push_back(byte);
    return Status();
  }
  bool EndJob() override {
    ++jobs;
    return !failJobs;
  }
  void SetJobTitle(const std::string& title) override { titles.push_back(title); }

  std::vector<uint8_t> bytes;
  std::vector<std::string> titles;
  bool offline = false;
  bool busy = false;
  bool failJobs = false;
  uint64_t statusReads = 0;
  int jobs = 0;
};

}  // namespace tvx::platform
