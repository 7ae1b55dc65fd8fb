// Contacts of a race frame: the player's car crashing into rivals, and every
// car meeting the cones and water on the road.
#include "cars/car.h"
#include "common/globals.h"
#include "common/touching.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"

namespace {

// The engine's normal pitch, back as soon as the player stops dead.
constexpr int kEngineNormalHz = 44100;
// A knocked cone costs this much speed (revs for the player).
constexpr double kConeSlowdown = 10.0;

// A crash stops the car and, with it, the player's pace and engine pitch.
void Crash(CCar& car) {
  car.m_speed = 0.0;
  g_playerSpeed = 0.0;
  SetSoundFrequency(kEngineNormalHz, g_sounds[kSeEngine]);
  car.m_carState = kCarCrashed;
  car.m_eventMs = GetTickMs();
}

bool IsTouching(const CCar& car, const CHazard& hazard) {
  return Touching(car.m_x, car.m_y, hazard.m_x, hazard.m_y);
}

// Every driving or slipping car that meets the cone knocks it again.
void MeetCone(CCar& car, CHazard& cone) {
  if (car.m_carState != kCarDriving && car.m_carState != kCarSlipping) return;
  PlaySoundEffect(kSeContact);
  car.SpeedDown(kConeSlowdown);
  cone.m_hazardState = kHazardFlying;
  cone.m_hitMs = GetTickMs();
}

// Only a car driving straight on starts to slip; a slip is not renewed.
void MeetWater(CCar& car) {
  if (car.m_carState != kCarDriving) return;
  PlaySoundEffect(kSeSlip);
  car.m_carState = kCarSlipping;
  car.m_eventMs = GetTickMs();
}

}  // namespace

// The player's car is tested once, at the start: once crashed here it goes
// on crashing every further rival it touches in this frame.
void CGameMain::CheckCarHits() {
  for (CCar* a : g_cars) {
    if (a->m_id != 0 || a->m_carState == kCarCrashed) continue;
    for (CCar* b : g_cars) {
      if (b->m_carState == kCarCrashed || b->m_id == a->m_id) continue;
      if (!Touching(a->m_x, a->m_y, b->m_x, b->m_y)) continue;
      PlaySoundEffect(kSeCrash);
      Crash(*a);
      Crash(*b);
    }
  }
}

// A hazard's state is looked at once per frame, before the cars: a cone
// knocked by one car still meets every later car of the same walk.
void CGameMain::CheckHazardHits() {
  for (CHazard* hazard : m_hazards) {
    if (hazard == nullptr || hazard->m_hazardState != kHazardOnRoad) continue;
    if (hazard->m_kind == kKindIce || hazard->m_kind == kKindTunnel) continue;
    for (CCar* car : g_cars) {
      if (!IsTouching(*car, *hazard)) continue;
      if (hazard->m_kind == kKindCone) MeetCone(*car, *hazard);
      if (hazard->m_kind == kKindWater) MeetWater(*car);
    }
  }
}
