// Road hazards: cones, water, ice stretches and tunnels on the course.
#pragma once

enum HazardState {
  kHazardGone = 0,
  kHazardPending = 1,
  kHazardOnRoad = 2,
  kHazardFlying = 3,
};

// A hazard's kind is also the index of its sprite in g_partsImage.
enum HazardKind {
  kKindCone = 10,
  kKindWater = 11,
  kKindIce = 12,
  kKindTunnel = 13,
};

class CHazard {
 public:
  CHazard(int kind, int laneX, int distance, int length);
  virtual ~CHazard();
  virtual void UpdateFlight();

  int m_hazardState;
  int m_kind;
  int m_x;
  int m_y;
  int m_laneX;
  int m_distance;
  int m_length;
  int m_hitMs;
};

class CHdCone : public CHazard {
 public:
  CHdCone(int laneX, int distance);
  void UpdateFlight() override;
};

class CHdWater : public CHazard {
 public:
  CHdWater(int laneX, int distance);
};

class CHdIce : public CHazard {
 public:
  explicit CHdIce(int distance);
};

class CHdTunnel : public CHazard {
 public:
  explicit CHdTunnel(int distance);
};
