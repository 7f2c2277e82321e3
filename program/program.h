#pragma once
#include <string>

#include "core/app_config.h"
#include "core/measurement_record.h"
#include "core/menu_input.h"
#include "frame/frame_state.h"
#include "measure/measure_state.h"
#include "platform/host.h"
#include "results/results_state.h"
#include "screen/screen.h"
#include "trend/trend_state.h"
#include "users/user_state.h"

namespace tvx {

// The whole state of one run of measure. One object per process; subsystems receive it by
// reference, tests build a fresh one per case.
struct Program {
  explicit Program(platform::Host& h) : host(h), screen(h) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Host& host;
  Screen screen;
  AppConfig config;
  uint8_t StatusFlags = 0;
  MenuInput menu;
  MeasurementRecord record;
  // Drive and directory of the user data, without the "&" that ends it in the files.
  std::string CurrentPath = "A:";

  FrameState frame;
  MeasureState measure;
  ResultsState results;
  TrendState trend;
  UserState users;
};

}  // namespace tvx
