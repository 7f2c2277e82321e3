// Stand-in until the real back end lands.
#include "platform/host_options.h"

namespace tvx::platform {

namespace {
class NullPrinter final : public Printer {
 public:
  uint8_t Initialise() override { return printer_status::kReady; }
  uint8_t Status() override { return printer_status::kReady; }
  uint8_t Output(uint8_t) override { return printer_status::kReady; }
};
}  // namespace

std::unique_ptr<Printer> MakePrinter(const std::string&, const std::string&, std::string*) {
  return std::make_unique<NullPrinter>();
}

}  // namespace tvx::platform
