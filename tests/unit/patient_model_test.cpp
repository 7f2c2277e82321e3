// The simulated patient: the cuff's course, the envelope's ratios, the sounds.
#include "unit/patient_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tvx::unit {
namespace {

// With the default pressures of 120 over 80, the mean lies a third of the way up from diastolic:
// 80 + 40 / 3 = 93.33 mmHg.
TEST(PatientModel, EnvelopePeaksAtTheMeanWithTheClassicRatios) {
  UnitSettings s;
  PatientModel m(s, 0, 200);
  EXPECT_NEAR(m.meanArterial(), 80 + 40 / 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(m.Envelope(m.meanArterial()), 1.0);
  EXPECT_NEAR(m.Envelope(120), 0.55, 1e-9);
  EXPECT_NEAR(m.Envelope(80), 0.75, 1e-9);
  EXPECT_LT(m.Envelope(160), 0.1);
}

TEST(PatientModel, CuffIsPumpedToThePeakThenLetDownAtTheRate) {
  UnitSettings s;
  s.rate = 4;
  PatientModel m(s, 0, 180);
  std::vector<double> p;
  // At 48 frames a second this is 70 s. Letting 180 mmHg down at 4 mmHg/s takes 45 s, so even a 12
  // s inflation leaves time for the cuff to empty.
  for (int i = 0; i < 48 * 70; ++i) {
    m.Next();
    p.push_back(m.cuffPressure());
  }
  // max_element returns the first of equal maxima, so this is the frame where the peak is first
  // reached.
  const auto peakAt = std::max_element(p.begin(), p.end()) - p.begin();
  EXPECT_DOUBLE_EQ(p[peakAt], 180);
  EXPECT_LT(peakAt / 48.0, 12) << "pumped within a few seconds";
  // Well into the let-down, 10 s take 40 mmHg.
  const size_t a = peakAt + 48 * 5;
  EXPECT_NEAR(p[a] - p[a + 480], 40, 0.5);
  EXPECT_EQ(p.back(), 0) << "empty at the end";
}

TEST(PatientModel, SoundsOnlyBetweenSystolicAndDiastolic) {
  UnitSettings s;
  PatientModel m(s, 0, 160);
  // Mean phono energy per frame while the cuff is let down, by cuff pressure band.
  double energy[3] = {0, 0, 0};  // above 130, 85-115, below 70
  int frames[3] = {0, 0, 0};
  bool deflating = false;
  for (int i = 0; i < 48 * 70; ++i) {
    const UnitFrame f = m.Next();
    // Latched once the peak is reached: inflation passes through the same pressure bands, and its
    // frames must not be counted.
    deflating = deflating || m.cuffPressure() >= 160;
    if (!deflating) continue;
    double e = 0;
    // Phono samples are centred on 128, so silence adds nothing and swings to either side count
    // alike.
    for (uint8_t b : f.phono) e += (b - 128.0) * (b - 128.0);
    const double p = m.cuffPressure();
    // The gaps around 120 and 80 keep the edges of the sounds out of the means: 122 mmHg, for
    // example, gives -1 and is skipped.
    const int band = p > 130 ? 0 : (p < 115 && p > 85) ? 1 : (p < 70 && p > 20) ? 2 : -1;
    if (band < 0) continue;
    energy[band] += e;
    ++frames[band];
  }
  // More than a second of frames in each band, which also rules out a division by zero below.
  for (int b = 0; b < 3; ++b) ASSERT_GT(frames[b], 48) << b;
  EXPECT_GT(energy[1] / frames[1], 5 * energy[0] / frames[0]);
  EXPECT_GT(energy[1] / frames[1], 5 * energy[2] / frames[2]);
}

TEST(PatientModel, SameSeedSameFramesAndEachMeasurementDiffers) {
  UnitSettings s;
  // a and b are built alike; c differs only in its second argument, the measurement's number,
  // while the seed stays the same.
  PatientModel a(s, 0, 200), b(s, 0, 200), c(s, 1, 200);
  bool differs = false;
  for (int i = 0; i < 48 * 20; ++i) {
    const UnitFrame fa = a.Next(), fb = b.Next(), fc = c.Next();
    ASSERT_EQ(fa.pulse, fb.pulse);
    ASSERT_EQ(fa.phono, fb.phono);
    differs = differs || fa.pulse != fc.pulse;
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace tvx::unit
