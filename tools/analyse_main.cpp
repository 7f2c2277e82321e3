// tensiovex-analyse: runs the analysis on a stored measurement file and prints its outcome,
// results and beat table as one JSON object.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/arithmetic.h"
#include "formats/measurement_file.h"
#include "platform/version.h"
#include "tools/tool_usage.h"

namespace {

constexpr int kUnreadable = 2;
constexpr int kUsage = 2;  // a wrong command line

// Positions are 16-bit words; a foot in the virtual samples before the recording is -1.
nlohmann::json Positions(const auto& list, uint16_t count) {
  auto out = nlohmann::json::array();
  for (uint16_t k = 0; k < count; ++k) out.push_back(tvx::Signed16(list[k]));
  return out;
}

nlohmann::json Bytes(const auto& list, uint16_t count) {
  auto out = nlohmann::json::array();
  for (uint16_t k = 0; k < count; ++k) out.push_back(list[k]);
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app{"Analyses a stored Tensiovex measurement file and prints the results as JSON.",
               "tensiovex-analyse"};
  tvx::platform::AddVersionFlag(app, "tensiovex-analyse");
  bool detrend = false;
  std::string path;
  app.add_flag("--detrend", detrend,
               "run the order of a new measurement (detrend, analyse, compute); without it the "
               "order of a recalled one (analyse, compute)");
  app.add_option("FILE", path, "the measurement file")->required();
  if (const auto status = tvx::tools::ParseCommandLine(app, argc, argv, "tensiovex-analyse", kUsage)) {
    return *status;
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "tensiovex-analyse: cannot open " << path << "\n";
    return kUnreadable;
  }
  // Reading one byte past the largest file the program writes is enough to know the rest is
  // not part of any block.
  std::vector<uint8_t> bytes(tvx::kMaxMeasurementFileSize + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    std::cerr << "tensiovex-analyse: cannot read " << path << "\n";
    return kUnreadable;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));

  auto rec = std::make_unique<tvx::MeasurementRecord>();
  const auto status = tvx::ParseMeasurementFile(bytes, *rec);
  if (status != tvx::MeasurementFileStatus::Ok) {
    std::cerr << "tensiovex-analyse: " << path << ": " << tvx::MeasurementFileStatusText(status) << "\n";
    return kUnreadable;
  }

  const tvx::AnalysisOutcome outcome =
      detrend ? tvx::AnalyseNewRecording(*rec) : tvx::AnalyseRecalledRecording(*rec);

  nlohmann::ordered_json out;
  out["outcome"] = tvx::OutcomeName(outcome);
  out["Systolic"] = rec->Systolic;
  out["Diastolic"] = rec->Diastolic;
  out["MeanPressure"] = rec->MeanPressure;
  out["PulseRate"] = rec->PulseRate;
  out["SystolicBeat"] = rec->SystolicBeat;
  out["DiastolicBeat"] = rec->DiastolicBeat;
  out["BeatCount"] = rec->BeatCount;
  out["PulseBaseline"] = rec->PulseBaseline;
  out["PulseMax"] = rec->PulseMax;
  out["PulseMin"] = rec->PulseMin;
  // The beat table exists once beat detection has found its beats.
  const uint16_t n = rec->BeatCount;
  if (n > 0) {
    out["BeatStart"] = Positions(rec->BeatStart, n + 1);
    out["BeatEnd"] = Positions(rec->BeatEnd, n + 1);
    out["BeatPeak"] = Positions(rec->BeatPeak, n + 1);
    out["BeatTrough"] = Positions(rec->BeatTrough, n);
    out["BeatTroughEnd"] = Positions(rec->BeatTroughEnd, n);
    out["BeatFall"] = Positions(rec->BeatFall, n);
    out["BeatLevel"] = Bytes(rec->BeatLevel, n);
  }
  std::cout << out.dump() << "\n";
  return 0;
} catch (const std::exception& e) {
  // Whatever else goes wrong (no memory, a failing stream) ends with a message, never with an abort.
  std::cerr << "tensiovex-analyse: " << e.what() << "\n";
  return kUnreadable;
}
