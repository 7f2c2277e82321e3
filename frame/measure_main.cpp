// tensiovex: the Tensiovex measuring program.
#include <memory>

#include "frame/startup.h"
#include "formats/measure_config.h"
#include "measure/serial_factory.h"
#include "platform/program_entry.h"
#include "program/program.h"
#include "render/print_render.h"

// Gathers the window front end, the serial port functions, the PDF renderer and the start-up
// failure screen in one ProgramMain; RunProgramMain takes it with a callback that builds the
// Program on a host and runs the measurement.
int main(int argc, char** argv) {
  // A CUPS queue gets each job as the pages the printer would have printed.
  auto render = [](const std::vector<uint8_t>& stream, double width, double height, std::vector<uint8_t>* pdf,
                   std::string* error) {
    return tvx::render::RenderStreamPdf(stream, tvx::render::Sheet{width, height}, pdf, error);
  };
  tvx::platform::ProgramMain m{
      "tensiovex",
      "tensiovex: blood pressure and pulse wave measurement with the Tensiovex unit",
      tvx::platform::FrontendKind::Window,
      true,
      tvx::OpenSerialPort,
      render,
      tvx::CheckSerialPortName,
      tvx::ShowStartupFailure};
  // Copies the whole range, so no terminator is looked for; it must be filled before m is passed
  // on below.
  m.newFolderConfig.assign(tvx::kNewDataFolderConfig.begin(), tvx::kNewDataFolderConfig.end());
  return tvx::platform::RunProgramMain(argc, argv, m, [](tvx::platform::Host& host) {
    auto program = std::make_unique<tvx::Program>(host);
    // The status is 0 after a confirmed quit and also after a missing or invalid Measure.cfg,
    // which the user is told of on screen.
    return tvx::RunMeasure(*program);
  });
}
