// The four hazards of the course. Only a knocked cone does anything of its
// own; the rest wait, scroll and get touched through the game's slots.
#include "hazards/hazard.h"

#include "common/globals.h"
#include "kit/kit.h"

namespace {
// A knocked cone spins off for this long, then it is gone.
constexpr int kConeFlightMs = 3000;
// Angles are held in whole degrees and turned with pi taken as 3.14.
constexpr double kRadPerDegree = 3.14 / 180.0;
// The cone spins by this many degrees per frame (anticlockwise on screen).
constexpr int kConeSpinStep = 5;
}  // namespace

CHazard::CHazard(int kind, int laneX, int distance, int length)
    : m_hazardState(kHazardPending), m_kind(kind), m_x(0), m_y(0), m_laneX(laneX),
      m_distance(distance), m_length(length), m_hitMs(0) {}

CHazard::~CHazard() = default;

void CHazard::UpdateFlight() {}

CHdCone::CHdCone(int laneX, int distance) : CHazard(kKindCone, laneX, distance, 0) {}

// One frame of a knocked cone: up and to the right, spinning with the angle
// every flying cone shares, until its three seconds are over.
void CHdCone::UpdateFlight() {
  if (ElapsedMs(GetTickMs(), m_hitMs) >= kConeFlightMs) {
    m_hazardState = kHazardGone;
    g_coneAngle = 0;
    return;
  }
  m_x += 1;
  m_y -= 1;
  DrawImageRotated(m_x, m_y, 1.0, g_coneAngle * kRadPerDegree, g_partsImage[m_kind], 1, 0, 0);
  g_coneAngle -= kConeSpinStep;
}

CHdWater::CHdWater(int laneX, int distance) : CHazard(kKindWater, laneX, distance, 0) {}

// Ice stretches and tunnels span the whole road; their marker rides its centre.
CHdIce::CHdIce(int distance) : CHazard(kKindIce, 296, distance, 10000) {}

CHdTunnel::CHdTunnel(int distance) : CHazard(kKindTunnel, 296, distance, 20000) {}
