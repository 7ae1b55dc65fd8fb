// The player's car: steered with the arrows, driven by engine revs that Z
// raises and X lowers; its revs set the pace of the whole race.
#include <algorithm>

#include "cars/car.h"
#include "common/globals.h"
#include "kit/kit.h"

namespace {

// The road runs between these centre positions; beyond them the car bogs
// down in the verge.
constexpr int kRoadLeft = 184;
constexpr int kRoadRight = 408;
constexpr int kTopLimit = 56;
constexpr int kBottomLimit = 584;
constexpr double kMaxRevs = 1000.0;

bool Held(int scanCode) { return IsKeyDown(scanCode) == 1; }

// One steering step: short and sure on a dry road, long and squealing on ice.
int SteerStep(int iceStep) {
  if (!g_onIce) return 2;
  PlaySoundEffect(kSeSlip);
  return iceStep;
}

// Braking on ice barely bites and the tyres squeal.
double BrakeStep() {
  if (!g_onIce) return 1.0;
  PlaySoundEffect(kSeSlip);
  return 0.1;
}

// The speed and the engine's pitch follow the revs.
void ApplyRevs(double revs) {
  g_playerSpeed = revs * 0.032;
  SetSoundFrequency(44100 + static_cast<int>(revs * 500), g_sounds[kSeEngine]);
}

// Off the road the engine drops to a crawl, whatever it was doing before.
void ApplyRoadEdgePenalty(double& revs) {
  revs = 100.0;
  g_playerSpeed = 3.2;
  SetSoundFrequency(94100, g_sounds[kSeEngine]);
}

}  // namespace

CMyCar::CMyCar() { CMyCar::Init(); }

void CMyCar::Init() { PlaceOnGrid(0, 296, 450); }

void CMyCar::Move() {
  if (Held(kKeyLeft)) {
    m_x -= SteerStep(16);
    if (m_x < kRoadLeft) ApplyRoadEdgePenalty(m_speed);
  }
  if (Held(kKeyRight)) {
    m_x += SteerStep(16);
    if (m_x > kRoadRight) ApplyRoadEdgePenalty(m_speed);
  }
  if (Held(kKeyUp)) m_y = std::max(m_y - SteerStep(8), kTopLimit);
  if (Held(kKeyDown)) m_y = std::min(m_y + SteerStep(8), kBottomLimit);
}

// The engine only pulls with all four wheels on the tarmac; there is no
// drag, so with no key held the car keeps its speed.
void CMyCar::Throttle() {
  if (Held(kKeyZ) && m_x > kRoadLeft && m_x < kRoadRight) {
    m_speed = std::min(m_speed + 0.5, kMaxRevs);
    ApplyRevs(m_speed);
  }
  if (Held(kKeyX)) {
    m_speed = std::max(m_speed - BrakeStep(), 0.0);
    ApplyRevs(m_speed);
  }
  m_mileage += g_playerSpeed;
}

void CMyCar::SpeedDown(double amount) {
  m_speed = std::max(m_speed - amount, 0.0);
  ApplyRevs(m_speed);
}
