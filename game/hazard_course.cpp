// The course: the same 40 hazards every race, and their advance each frame
// from pending to the road (with a warning before ice and tunnels).
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"

namespace {

struct CourseEntry {
  int kind;
  int laneX;     // ignored for ice and tunnels, which ride the road's centre
  int distance;  // course distance at which it comes onto the road
};

// Slot order is the order of every per-hazard effect in a frame. Slot 27 lies
// far beyond the goal on purpose: that ice stretch never comes in a race.
constexpr CourseEntry kCourse[kHazardSlots] = {
    {kKindCone, 264, 5000},      {kKindCone, 328, 5000},      {kKindWater, 296, 10000},
    {kKindWater, 264, 10000},    {kKindWater, 328, 10000},    {kKindTunnel, 296, 15000},
    {kKindCone, 264, 20000},     {kKindCone, 232, 20000},     {kKindCone, 328, 20500},
    {kKindCone, 360, 20500},     {kKindWater, 296, 30000},    {kKindWater, 264, 30000},
    {kKindWater, 328, 30000},    {kKindIce, 296, 45000},      {kKindCone, 296, 45000},
    {kKindWater, 296, 50000},    {kKindCone, 264, 50000},     {kKindCone, 328, 50000},
    {kKindWater, 232, 60000},    {kKindWater, 360, 60000},    {kKindIce, 296, 70000},
    {kKindWater, 296, 75000},    {kKindWater, 232, 75000},    {kKindWater, 360, 75000},
    {kKindCone, 264, 80000},     {kKindCone, 328, 80000},     {kKindTunnel, 296, 90000},
    {kKindIce, 296, 950000},     {kKindWater, 296, 100000},   {kKindWater, 264, 100000},
    {kKindWater, 328, 100000},   {kKindWater, 232, 100000},   {kKindWater, 360, 100000},
    {kKindCone, 264, 110000},    {kKindCone, 328, 110000},    {kKindWater, 296, 120000},
    {kKindCone, 264, 120000},    {kKindCone, 328, 120000},    {kKindWater, 232, 120000},
    {kKindWater, 360, 120000},
};

// The alarm sounds this far ahead of an ice stretch or a tunnel.
constexpr int kWarningDistance = 1000;

CHazard* MakeHazard(const CourseEntry& entry) {
  switch (entry.kind) {
    case kKindCone:
      return new CHdCone(entry.laneX, entry.distance);
    case kKindWater:
      return new CHdWater(entry.laneX, entry.distance);
    case kKindIce:
      return new CHdIce(entry.distance);
    default:
      return new CHdTunnel(entry.distance);
  }
}

// One alarm per stretch: the flag stays set until some hazard comes on.
void WarnAhead(const CHazard& hazard, double d) {
  bool stretch = hazard.m_kind == kKindIce || hazard.m_kind == kKindTunnel;
  if (d > hazard.m_distance - kWarningDistance && stretch && !g_alarmPlayed) {
    PlaySoundEffect(kSeAlarm);
    g_alarmPlayed = true;
  }
}

// It comes on at the top of its lane and is first drawn next frame.
void ComeOnRoad(CHazard& hazard, double d) {
  if (d > hazard.m_distance) {
    hazard.m_x = hazard.m_laneX;
    hazard.m_y = 0;
    hazard.m_hazardState = kHazardOnRoad;
    g_alarmPlayed = false;
  }
}

// Drawn where it stood, then carried down with the road by whole pixels.
void ScrollOnRoad(CHazard& hazard) {
  DrawImage(hazard.m_x - 16, hazard.m_y - 16, g_partsImage[hazard.m_kind], 1);
  hazard.m_y += static_cast<int>(g_playerSpeed);
}

}  // namespace

void CGameMain::BuildHazards() {
  for (CHazard*& slot : m_hazards) {
    delete slot;
    slot = nullptr;
  }
  for (int i = 0; i < kHazardSlots; ++i) {
    m_hazards[i] = MakeHazard(kCourse[i]);
  }
}

void CGameMain::AdvanceHazards() {
  const double d = g_courseDistance;
  for (CHazard* hazard : m_hazards) {
    if (hazard == nullptr) continue;
    switch (hazard->m_hazardState) {
      case kHazardPending:
        WarnAhead(*hazard, d);
        ComeOnRoad(*hazard, d);
        break;
      case kHazardOnRoad:
        ScrollOnRoad(*hazard);
        break;
      case kHazardFlying:
        hazard->UpdateFlight();
        break;
      default:
        break;
    }
  }
}
