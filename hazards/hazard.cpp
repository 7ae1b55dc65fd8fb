#include "hazards/hazard.h"

CHazard::CHazard(int kind, int laneX, int distance, int length)
    : m_hazardState(kHazardPending), m_kind(kind), m_x(0), m_y(0), m_laneX(laneX),
      m_distance(distance), m_length(length), m_hitMs(0) {}
CHazard::~CHazard() = default;
void CHazard::UpdateFlight() {}
CHdCone::CHdCone(int laneX, int distance) : CHazard(kKindCone, laneX, distance, 0) {}
void CHdCone::UpdateFlight() {}
CHdWater::CHdWater(int laneX, int distance) : CHazard(kKindWater, laneX, distance, 0) {}
CHdIce::CHdIce(int distance) : CHazard(kKindIce, 296, distance, 10000) {}
CHdTunnel::CHdTunnel(int distance) : CHazard(kKindTunnel, 296, distance, 20000) {}
