#pragma once
// Printing through CUPS: the queue, the job and the document the program hands over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace tvx::platform {

struct CupsJob {
  std::string queue;  // empty: the default destination (LPDEST, PRINTER, lpoptions, the server's)
  std::string title;
  bool raw = false;  // the document goes to the printer as it is
};

// Makes the document of a job once the queue's sheet is known (its default media, in inches):
// the bytes and false with `error` set when it cannot be made.
using CupsDocument = std::function<bool(double widthInches, double heightInches, std::vector<uint8_t>* bytes,
                                        std::string* error)>;

// Hands one job to the CUPS server (CUPS_SERVER, or the system's default) and returns once the
// server has taken the document, or with `error` set when the server does not answer, the queue
// is not there, or the job is refused. Gives up after `limitMicros`, however the server behaves.
bool SubmitCupsJob(const CupsJob& job, const CupsDocument& document, uint64_t limitMicros,
                   std::string* error);

// Renders a print job's bytes (a printer's stream) as a PDF for a sheet of the given size.
using JobRenderer = std::function<bool(const std::vector<uint8_t>& stream, double widthInches,
                                       double heightInches, std::vector<uint8_t>* pdf, std::string* error)>;

// The printer port on a CUPS queue: every job collected whole, then rendered by `renderer` (or
// sent raw) and submitted; a job CUPS does not take is a failed job.
std::unique_ptr<Printer> MakeCupsPrinter(std::string queue, bool raw, JobRenderer renderer);

}  // namespace tvx::platform
