// measure: the Tensiovex measuring program.
#include <memory>

#include "frame/program.h"
#include "frame/startup.h"
#include "measure/serial_factory.h"
#include "platform/program_entry.h"

int main(int argc, char** argv) {
  const tvx::platform::ProgramMain m{
      "measure", "measure: blood pressure and pulse wave measurement with the Tensiovex unit",
      tvx::platform::FrontendKind::Window, true, tvx::OpenSerialPort};
  return tvx::platform::RunProgramMain(argc, argv, m, [](tvx::platform::Host& host) {
    auto program = std::make_unique<tvx::Program>(host);
    return tvx::RunMeasure(*program);
  });
}
