// The car every other car is built on: its place in the car list, the start
// grid, and what a car does in each frame by its state.
#include "cars/car.h"

#include <algorithm>

#include "common/globals.h"
#include "common/touching.h"
#include "kit/kit.h"

const int kDirDx[5] = {0, -1, 0, 1, 0};

namespace {

// Degrees to radians the way the spin has always turned: 3.14 / 180.
constexpr double kDegToRad = 0.017444444444444446;
// The 2-degree wobble of a car sliding on water, already in radians.
constexpr double kSlipTilt = 0.03488888888888889;

// A crash spins the car for 2 seconds, lets it drift for 2 more, then it
// is put back on the road.
constexpr int kSpinMs = 2000;
constexpr int kCrashMs = 4000;
constexpr int kSlipMs = 2000;
constexpr int kGoalDriveMs = 8000;

}  // namespace

CCar::CCar()
    : m_carState(kCarDriving),
      m_id(0),
      m_x(296),
      m_y(450),
      m_dir(4),
      m_speed(0.0),
      m_mileage(0.0),
      m_eventMs(0) {
  g_cars.push_back(this);
}

CCar::~CCar() {
  auto entry = std::find(g_cars.begin(), g_cars.end(), this);
  if (entry != g_cars.end()) g_cars.erase(entry);
}

void CCar::Init() {}
void CCar::Move() {}
void CCar::Throttle() {}

// A knock slows a rival down but never sends it backwards.
void CCar::SpeedDown(double amount) {
  m_speed -= amount;
  if (m_speed < 0) m_speed = 0.0;
}

void CCar::PlaceOnGrid(int id, int x, int y) {
  m_carState = kCarDriving;
  m_id = id;
  m_x = x;
  m_y = y;
  m_dir = 4;
  m_speed = 0.0;
  m_mileage = 0.0;
  m_eventMs = 0;
}

void CCar::Update() {
  switch (m_carState) {
    case kCarDriving: UpdateDriving(); break;
    case kCarCrashed: UpdateCrashed(); break;
    case kCarSlipping: UpdateSlipping(); break;
    case kCarGoalDrive: UpdateGoalDrive(); break;
    default: break;  // stopped: neither moves nor shows
  }
}

void CCar::UpdateDriving() {
  Move();
  Throttle();
  DrawImage(m_x - 16, m_y - 16, g_partsImage[m_id], 1);
}

void CCar::UpdateCrashed() {
  const int elapsed = ElapsedMs(GetTickMs(), m_eventMs);
  if (elapsed < kSpinMs) {
    SpinInPlace();
  } else if (elapsed < kCrashMs) {
    DriftAside();
  } else {
    RecoverFromCrash();
  }
}

void CCar::SpinInPlace() {
  DrawSpun();
  g_spinAngle += 5;
}

// The player's car drifts off to the left, a rival to the right.
void CCar::DriftAside() {
  m_dir = m_id == 0 ? 1 : 3;
  m_y += 1;
  m_x += kDirDx[m_dir];
  DrawSpun();
  g_spinAngle += 3;
}

// Back on the road beside the start place on the side it drifted to, with
// just enough revs to roll; the player's speed waits for the next key.
void CCar::RecoverFromCrash() {
  g_spinAngle = 0;
  m_carState = kCarDriving;
  m_x = 296 + 64 * kDirDx[m_dir];
  m_y = 450;
  m_dir = 4;
  m_speed = 1.0;
}

void CCar::DrawSpun() const {
  DrawImageRotated(m_x, m_y, 1.0, g_spinAngle * kDegToRad, g_partsImage[m_id], 1, 0, 0);
}

// Water throws the car 4 px to a random side each frame while it creeps up.
void CCar::UpdateSlipping() {
  const int elapsed = ElapsedMs(GetTickMs(), m_eventMs);
  const bool toRight = GetRandom(9) % 2 == 1;
  m_x += toRight ? 4 : -4;
  m_y -= 1;
  DrawImageRotated(m_x, m_y, 1.0, toRight ? kSlipTilt : -kSlipTilt, g_partsImage[m_id], 1, 0, 0);
  if (elapsed > kSlipMs) m_carState = kCarDriving;
}

// The winner rolls up the screen one pixel a frame until its drive is over.
void CCar::UpdateGoalDrive() {
  if (ElapsedMs(GetTickMs(), m_eventMs) >= kGoalDriveMs) {
    m_carState = kCarStopped;
    g_goalDriveOffset = 0;
    return;
  }
  DrawImage(m_x - 16, m_y - 16 + g_goalDriveOffset, g_partsImage[m_id], 1);
  g_goalDriveOffset -= 1;
}

// Only rivals stand in a rival's way: the player's car and the asker itself
// are passed over, whatever state the others are in.
bool CCar::CanMoveTo(int x, int y) const {
  bool clear = true;
  for (const CCar* other : g_cars) {
    if (other->m_id == m_id || other->m_id == 0) continue;
    if (Touching(other->m_x, other->m_y, x, y)) clear = false;
  }
  return clear;
}

void CreateCars() {
  while (!g_cars.empty()) delete g_cars.back();
  // Each car enters itself at the end of the list, so this is race order.
  new CMyCar();
  new CBlueCar();
  new CYellowCar();
  new CPinkCar();
  new CGreenCar();
  new COrangeCar();
  new CBrownCar();
  new CBlackCar();
}
