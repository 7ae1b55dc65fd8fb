// Cars and hazards are 32 x 32 sprites held by their centres: two of them
// touch when the centres are less than 32 px apart on both axes.
#pragma once
#include <cstdlib>

inline bool Touching(int ax, int ay, int bx, int by) {
  return std::abs(ax - bx) < 32 && std::abs(ay - by) < 32;
}
