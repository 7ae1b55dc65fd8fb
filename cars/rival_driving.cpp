// How the rivals drive. Each habit steers sideways, picks a speed by the
// distance it has driven (and by how far it trails the course distance),
// then moves on the screen by its speed relative to the player's.
#include <span>

#include "cars/car.h"
#include "common/globals.h"
#include "kit/kit.h"

namespace {

constexpr int kRoadLeft = 184;
constexpr int kRoadRight = 408;
// The following car keeps off the outer lanes.
constexpr int kFollowLeft = 216;
constexpr int kFollowRight = 376;

// What a routine goes by, read before it changes anything.
struct DriveStart {
  int mileage;  // whole distance driven
  int lag;      // how far the car trails the course distance
  int y;        // the row it stood on when the frame began
};

DriveStart ReadStart(const CCar& car) {
  return {static_cast<int>(car.m_mileage), static_cast<int>(g_courseDistance - car.m_mileage), car.m_y};
}

// Whether a frame at that speed would end clear of every other rival.
bool SpeedFits(const CCar& car, double speed, int yStart) {
  return car.CanMoveTo(car.m_x, yStart - static_cast<int>(speed - g_playerSpeed));
}

// A speed is taken only where it ends clear; refused, the car keeps its own.
void TrySpeed(CCar& car, double speed, int yStart) {
  if (SpeedFits(car, speed, yStart)) car.m_speed = speed;
}

struct SpeedRung {
  int mileage;
  double speed;
};

// The random-lane cars step up only once past each mark; the zigzag and
// wandering cars already on it.
constexpr SpeedRung kLaneRungs[] = {{12500, 10}, {25000, 12}, {37500, 14}, {50000, 16}};
constexpr SpeedRung kZigzagRungs[] = {{12500, 10}, {25000, 12}, {37500, 14}, {50000, 16},
                                      {62500, 18}, {75000, 20}, {87500, 22}, {100000, 24}};
constexpr SpeedRung kWanderRungs[] = {{62500, 20}, {87500, 25}};

// Every rung reached is tried in turn, so the last one that fits decides.
void ClimbLadder(CCar& car, std::span<const SpeedRung> rungs, bool pastMarkOnly, const DriveStart& start) {
  for (const SpeedRung& rung : rungs) {
    const bool reached = pastMarkOnly ? start.mileage > rung.mileage : start.mileage >= rung.mileage;
    if (reached) TrySpeed(car, rung.speed, start.y);
  }
}

// A sideways step into another rival is given up, and the car goes straight.
void StepSideways(CCar& car, int step, int& dir) {
  const int nx = car.m_x + step * kDirDx[dir];
  if (car.CanMoveTo(nx, car.m_y)) {
    car.m_x = nx;
  } else {
    dir = 4;
  }
}

// Steps as the car's direction says and keeps it inside its band.
void StepAndClamp(CCar& car, int step, int left, int right) {
  StepSideways(car, step, car.m_dir);
  if (car.m_x < left) {
    car.m_x = left;
    car.m_dir = 4;
  } else if (car.m_x > right) {
    car.m_x = right;
    car.m_dir = 4;
  }
}

// The car covers its speed and moves on the screen against the player's.
void FinishDrive(CCar& car, int yStart) {
  car.m_mileage += car.m_speed;
  car.m_y = yStart - static_cast<int>(car.m_speed - g_playerSpeed);
}

// Straight on at every hundred, a coin toss for a lane at 80 and 90.
void TurnAtLaneMarks(CCar& car, int mileage) {
  const int r = mileage % 100;
  if (r == 0) {
    car.m_dir = 4;
  } else if (r == 80 || r == 90) {
    car.m_dir = GetRandom(1) == 0 ? 1 : 3;
  }
}

// Far behind, the car keeps gaining; otherwise it keeps to its step.
void RandomLaneSpeed(CCar& car, const DriveStart& start) {
  if (start.lag >= 2000) {
    TrySpeed(car, car.m_speed + 0.01, start.y);
  } else if (start.mileage < 12500) {
    TrySpeed(car, 8, start.y);
  } else {
    ClimbLadder(car, kLaneRungs, true, start);
  }
}

// The edges turn the zigzag pair round before it steps.
void BounceOffEdges(CCar& car, int& dir) {
  if (car.m_x < kRoadLeft) {
    car.m_x = kRoadLeft;
    dir = 3;
  } else if (car.m_x > kRoadRight) {
    car.m_x = kRoadRight;
    dir = 1;
  }
}

// Off the line it speeds up to 10; after that only the marks change it.
void ZigzagSpeed(CCar& car, const DriveStart& start) {
  if (start.mileage < 1000) {
    TrySpeed(car, car.m_speed + 0.05, start.y);
    if (car.m_speed > 10) car.m_speed = 10;
  } else {
    ClimbLadder(car, kZigzagRungs, false, start);
  }
}

// At every hundred: left one time in four, else another draw for right or
// straight on.
void TurnAtHundreds(CCar& car, int mileage) {
  if (mileage % 100 != 0) return;
  if (GetRandom(3) == 0) {
    car.m_dir = 1;
    return;
  }
  car.m_dir = GetRandom(3) == 1 ? 3 : 4;
}

// Unbounded gains, faster when far behind, until the late marks hold it.
void WanderSpeed(CCar& car, const DriveStart& start) {
  if (start.mileage < 1000) TrySpeed(car, car.m_speed + 0.01, start.y);
  if (start.lag < 500) {
    TrySpeed(car, car.m_speed + 0.01, start.y);
  } else if (SpeedFits(car, 15, start.y)) {
    car.m_speed += 0.05;
  }
  ClimbLadder(car, kWanderRungs, false, start);
}

// Toward the player's lane, unless the player is too far ahead to bother.
void SteerTowardPlayer(CCar& car, int lag) {
  if (lag > 2000) return;
  const int playerX = g_cars[0]->m_x;
  if (playerX == car.m_x) {
    car.m_dir = 4;
  } else {
    car.m_dir = playerX > car.m_x ? 3 : 1;
  }
}

// Early on it creeps faster; later it keeps level with the course distance,
// and from the late marks it runs at a set pace.
void FollowSpeed(CCar& car, const DriveStart& start) {
  if (start.mileage < 12500) {
    if (SpeedFits(car, car.m_speed - 0.01, start.y)) car.m_speed += 0.01;
    return;
  }
  if (start.lag > 0) {
    TrySpeed(car, car.m_speed + 0.05, start.y);
  } else {
    TrySpeed(car, car.m_speed - 0.05, start.y);
  }
  if (start.mileage >= 25000 && SpeedFits(car, 15, start.y)) car.m_speed = 10;
  if (start.mileage >= 37500 && SpeedFits(car, 20, start.y)) car.m_speed = 15;
}

}  // namespace

void CCar::DriveRandomLane() {
  const DriveStart start = ReadStart(*this);
  TurnAtLaneMarks(*this, start.mileage);
  StepAndClamp(*this, 2, kRoadLeft, kRoadRight);
  RandomLaneSpeed(*this, start);
  FinishDrive(*this, start.y);
}

void CCar::DriveZigzag(int dir) {
  // The pink and orange cars share one direction for the whole run, taken
  // from whichever of them drives first.
  static int s_zigzagDir = dir;
  const DriveStart start = ReadStart(*this);
  BounceOffEdges(*this, s_zigzagDir);
  StepSideways(*this, 1, s_zigzagDir);
  ZigzagSpeed(*this, start);
  FinishDrive(*this, start.y);
}

void CCar::DriveWander(int dir) {
  const DriveStart start = ReadStart(*this);
  TurnAtHundreds(*this, start.mileage);
  if (start.mileage < 1000) m_dir = dir;  // the opening lane rules at first
  StepAndClamp(*this, 2, kRoadLeft, kRoadRight);
  WanderSpeed(*this, start);
  FinishDrive(*this, start.y);
}

void CCar::DriveFollowPlayer() {
  const DriveStart start = ReadStart(*this);
  SteerTowardPlayer(*this, start.lag);
  StepAndClamp(*this, 1, kFollowLeft, kFollowRight);
  FollowSpeed(*this, start);
  FinishDrive(*this, start.y);
}
