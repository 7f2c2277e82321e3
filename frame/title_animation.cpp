// The title screen's beating heart and the pulse trace that runs along its base line.
#include "frame/main_menu.h"
#include "platform/timing.h"

namespace tvx {
namespace {

constexpr Point kAnimationOrigin{100, 40};
constexpr int16_t kBaseLineY = 8;
constexpr int16_t kFirstPulseX = 100;

// A logical point on the screen with the vertical unit in force (held in RowUnit while the
// animation runs); the division truncates.
Point ToScreen(const Screen& s, Point logical) {
  const int32_t y = static_cast<int32_t>(s.RowUnit) * logical.y / 4;
  return Point{static_cast<int16_t>(logical.x + s.PanelOrigin.x), static_cast<int16_t>(y + s.PanelOrigin.y)};
}

template <size_t N>
void DrawCurves(Screen& s, const LogicalCurve (&curves)[N]) {
  for (const LogicalCurve& c : curves) {
    s.DrawBezier(ToScreen(s, c.p1), ToScreen(s, c.p2), ToScreen(s, c.p3), ToScreen(s, c.p4));
  }
}

struct Animation {
  Screen& s;
  uint8_t pulseUnit;

  void Heart(uint8_t unit) {
    s.PanelOrigin.x = kFirstPulseX;
    s.RowUnit = unit;
    DrawCurves(s, kTitleHeart);
  }
  void Pulse(int16_t x) {
    s.PanelOrigin.x = x;
    s.RowUnit = pulseUnit;
    DrawCurves(s, kTitlePulse);
  }
  // One step: heart and pulse drawn in XOR, held for one pause, and drawn again to erase them.
  void Step(Console& console, uint8_t heartUnit, int16_t pulseX) {
    Heart(heartUnit);
    Pulse(pulseX);
    console.Delay(platform::timing::kDelayUnit);
    Pulse(pulseX);
    Heart(heartUnit);
  }
};

}  // namespace

int PlayTitleAnimation(Screen& s) {
  Console& console = s.console();
  const uint8_t savedRowUnit = s.RowUnit;
  const auto unit = static_cast<uint8_t>(5 * savedRowUnit);
  Animation a{s, unit};
  s.PanelOrigin = kAnimationOrigin;
  s.RowUnit = unit;
  int16_t pulseX = kFirstPulseX;

  // The base line, in the colour the prompt's text left behind, breaks where the first pulse
  // stands.
  const int16_t baseY = ToScreen(s, Point{0, kBaseLineY}).y;
  s.DrawLine(ToScreen(s, Point{0, kBaseLineY}).x, baseY, ToScreen(s, Point{50, kBaseLineY}).x, baseY);
  s.DrawLine(ToScreen(s, Point{130, kBaseLineY}).x, baseY, ToScreen(s, Point{450, kBaseLineY}).x, baseY);

  s.CurrentColour = 15;
  uint8_t heartUnit = unit;
  int beats = 0;
  while (beats < kTitleBeats) {
    s.WriteMode = kReplace;
    a.Pulse(kFirstPulseX);
    s.WriteMode = kXor;
    for (int16_t i = 0; i < kTitleStepsPerHalfBeat; ++i) {
      a.Step(console, heartUnit, pulseX);
      --heartUnit;
      pulseX = static_cast<int16_t>(pulseX + kTitlePulseStep);
    }
    for (int16_t i = 0; i < kTitleStepsPerHalfBeat; ++i) {
      ++heartUnit;
      a.Step(console, heartUnit, pulseX);
      pulseX = static_cast<int16_t>(pulseX + kTitlePulseStep);
    }
    s.WriteMode = kReplace;
    a.Pulse(pulseX);
    ++beats;
    // Keys are looked at only between beats, and the one that ends the animation is used up.
    if (console.PeekKey()) {
      console.TakeKey();
      break;
    }
    if (console.closeRequested()) break;
  }

  s.WriteMode = kXor;
  a.Heart(unit);
  s.WriteMode = kReplace;
  s.CurrentColour = 15;
  s.RowUnit = savedRowUnit;
  return beats;
}

}  // namespace tvx
