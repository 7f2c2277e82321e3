#pragma once
// What an analysis run ends with, and the message box the measuring screens show for a failure.
#include <cstdint>
#include <string_view>

namespace tvx {

enum class AnalysisOutcome : uint8_t {
  Ok,
  TooFewSamples,      // the air went out too fast: fewer than 300 samples
  UpperLimitTooLow,   // the envelope does not fall to 55 and 45 per cent before its maximum
  LowerLimitTooHigh,  // the envelope does not fall below 75 per cent with a beat to spare
  NotMeasurable,
};

// The outcome's name as the tools print it: "ok", "TooFewSamples", ...
constexpr std::string_view OutcomeName(AnalysisOutcome outcome) {
  switch (outcome) {
    case AnalysisOutcome::Ok:
      return "ok";
    case AnalysisOutcome::TooFewSamples:
      return "TooFewSamples";
    case AnalysisOutcome::UpperLimitTooLow:
      return "UpperLimitTooLow";
    case AnalysisOutcome::LowerLimitTooHigh:
      return "LowerLimitTooHigh";
    case AnalysisOutcome::NotMeasurable:
      return "NotMeasurable";
  }
  return "NotMeasurable";
}

// A failure's message as a text block: box width in characters, line count, lines ended by "&".
// The fields are those of the screen layer's TextBlock, so the measuring screen can show it as is.
struct OutcomeMessage {
  uint16_t width;
  uint16_t lines;
  std::string_view text;
  bool plotsRecording;  // whether the measuring screen also draws the recorded pulse wave
};

inline constexpr OutcomeMessage kTooFewSamplesMessage{
    34, 3,
    "ERRORE! Deflusso dell'aria      &                                 &TROPPO RAPIDO. Premete un tasto! &",
    false};
inline constexpr OutcomeMessage kUpperLimitTooLowMessage{
    40, 3,
    "Aumentate il limite superiore del range&  (o visionate il grafico)             &  Premete un tasto e "
    "ri-misurate!      &",
    true};
inline constexpr OutcomeMessage kLowerLimitTooHighMessage{
    39, 3,
    " Diminuite il limite inferiore del    & range (o visionate il grafico)       & Premete un tasto e "
    "ri-misurate!      &",
    true};
inline constexpr OutcomeMessage kNotMeasurableMessage{
    40, 3,
    "ERRORE! Misurate nuovamente.           &(oppure consultate il grafico)         &Premete un tasto!       "
    "               &",
    true};

// The message of a failure; an ok outcome has none (nullptr).
constexpr const OutcomeMessage* MessageFor(AnalysisOutcome outcome) {
  switch (outcome) {
    case AnalysisOutcome::Ok:
      return nullptr;
    case AnalysisOutcome::TooFewSamples:
      return &kTooFewSamplesMessage;
    case AnalysisOutcome::UpperLimitTooLow:
      return &kUpperLimitTooLowMessage;
    case AnalysisOutcome::LowerLimitTooHigh:
      return &kLowerLimitTooHighMessage;
    case AnalysisOutcome::NotMeasurable:
      return &kNotMeasurableMessage;
  }
  return &kNotMeasurableMessage;
}

}  // namespace tvx
