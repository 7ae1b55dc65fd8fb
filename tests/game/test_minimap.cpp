// The mini-map: where each car's marker and each hazard's icon land, and the
// Q key's flip of the icons, read back from the recorded draws.
#include <string>

#include "tests/support/game_fixture.h"

namespace {

// One stretched draw as read back from the log: its two corners, then its image handle. The
// defaulted == lets a whole vector of icons be compared in one EXPECT_EQ.
struct Rect {
  int x1;
  int y1;
  int x2;
  int y2;
  int image;
  bool operator==(const Rect&) const = default;
};

// Googletest prints a Rect through this overload when a comparison fails, as "(x1,y1)-(x2,y2)
// image".
void PrintTo(const Rect& r, std::ostream* out) {
  *out << '(' << r.x1 << ',' << r.y1 << ")-(" << r.x2 << ',' << r.y2 << ") " << r.image;
}

class MiniMapTest : public GameFixture {
 protected:
  // Empties the hazard slots so a test can place its own.
  void ClearHazards() {
    // The slot is bound by reference, so nulling it empties the game's own array and does not
    // leave a freed pointer behind.
    for (CHazard*& slot : game->m_hazards) {
      delete slot;
      slot = nullptr;
    }
  }
  // Collects the DrawImageStretched calls in call order. The sixth value must be 1 on every icon.
  static std::vector<Rect> Icons() {
    std::vector<Rect> out;
    for (const KitCall& c : Calls("DrawImageStretched")) {
      EXPECT_EQ(c.ints.at(5), 1);
      out.push_back({c.ints[0], c.ints[1], c.ints[2], c.ints[3], c.ints[4]});
    }
    return out;
  }
  // The top-left of the marker drawn for car `id` ({-1, -1} if none).
  static std::pair<int, int> Marker(int id) {
    // The marker is found by its image handle, 2000 plus the id, not by its place in the log. The
    // first match wins, and its fourth value must be 1.
    for (const KitCall& c : Calls("DrawImage")) {
      if (c.ints.at(2) == 2000 + id) {
        EXPECT_EQ(c.ints[3], 1);
        return {c.ints[0], c.ints[1]};
      }
    }
    return {-1, -1};
  }
};

struct MarkerCase {
  const char* name;
  int id;
  int x;
  int y;
  double mileage;
  int markerX;
  int markerY;
};

TEST_F(MiniMapTest, CarMarkersLandWhereTheWorkedPositionsSay) {
  // The table follows markerX = 614 + (x - 168) / 8, truncated toward zero, so x 161 gives 614 and
  // x 160 gives 613. A rival's markerY is 632 - mileage / 200, so 125000 gives 7. The player's
  // formula first adds y - 450 to the mileage, so y 250 with 1000 gives 800 / 200 = 4 and a
  // markerY of 628.
  const MarkerCase cases[] = {
      {"road centre", 3, 296, 514, 0.0, 630, 632},
      {"road's left edge", 3, 168, 514, 0.0, 614, 632},
      {"road's right edge", 3, 424, 514, 0.0, 646, 632},
      {"x 161 truncates toward zero", 3, 161, 514, 0.0, 614, 632},
      {"x 160", 3, 160, 514, 0.0, 613, 632},
      {"far off the road", 3, 0, 514, 0.0, 593, 632},
      {"rival mileage 199.9", 5, 296, 514, 199.9, 630, 632},
      {"rival mileage 200", 5, 296, 514, 200.0, 630, 631},
      {"rival at the goal", 5, 296, 514, 125000.0, 630, 7},
      {"a rival's screen y does not count", 5, 296, 250, 1000.0, 630, 627},
      {"player on its home row", 0, 296, 450, 1000.0, 630, 627},
      {"player pulled up the screen", 0, 296, 250, 1000.0, 630, 628},
      {"player below its row, at the start", 0, 296, 350, 0.0, 630, 632},
      {"player's two halves add up before truncating", 0, 296, 550, 100.0, 630, 631},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh cars each case, so no position or mileage from an earlier case leaks in.
    CreateCars();
    CCar* car = g_cars[c.id];
    car->m_x = c.x;
    car->m_y = c.y;
    car->m_mileage = c.mileage;
    KitClearCallLog();
    game->DrawMiniMap();
    EXPECT_EQ(Marker(c.id), std::make_pair(c.markerX, c.markerY));
  }
}

TEST_F(MiniMapTest, PlayerIsToldByIdNotByPlaceInTheList) {
  std::swap(g_cars[0], g_cars[4]);  // the player's car drawn fifth
  g_cars[4]->m_y = 250;             // the player's car
  g_cars[4]->m_mileage = 1000.0;
  g_cars[0]->m_y = 250;             // the green rival
  g_cars[0]->m_mileage = 1000.0;
  game->DrawMiniMap();
  // Both cars have the same y and mileage, so only the player's formula tells them apart: 628
  // against a rival's 627.
  EXPECT_EQ(Marker(0).second, 628);
  EXPECT_EQ(Marker(4).second, 627);
  std::swap(g_cars[0], g_cars[4]);
}

TEST_F(MiniMapTest, DrawsRoadOpaqueThenIconsThenEveryCarInListOrderWhateverItsState) {
  ClearHazards();
  game->m_hazards[3] = new CHdCone(264, 5000);
  game->m_showMapHazards = true;
  g_cars[2]->m_carState = kCarStopped;
  g_cars[6]->m_carState = kCarCrashed;
  game->DrawMiniMap();
  std::vector<std::string> ops;
  std::vector<int> images;
  for (const KitCall& c : KitCallLog()) {
    ops.push_back(c.op);
    // DrawImage keeps its image handle in its third int, DrawImageStretched in its fifth.
    images.push_back(c.op == "DrawImage" ? c.ints.at(2) : c.ints.at(4));
  }
  EXPECT_EQ(ops.front(), "DrawImage");
  // The strip comes first at (600, 0) with a last value of 0, where markers and icons carry 1.
  EXPECT_EQ(KitCallLog().front().ints, (std::vector<int>{600, 0, 5003, 0}));
  // The stopped car 2 and the crashed car 6 still get markers 2002 and 2006.
  EXPECT_EQ(images, (std::vector<int>{5003, 1014, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007}));
}

TEST_F(MiniMapTest, HazardIconsStandAtTheirScheduledDistanceInSlotOrderWhateverTheirState) {
  ClearHazards();
  game->m_hazards[0] = new CHdTunnel(120000);
  game->m_hazards[2] = new CHdCone(360, 5000);
  game->m_hazards[2]->m_hazardState = kHazardFlying;
  game->m_hazards[7] = new CHdWater(232, 10000);
  game->m_hazards[7]->m_hazardState = kHazardGone;
  game->m_hazards[7]->m_x = 400;
  game->m_hazards[7]->m_y = 300;
  game->m_hazards[39] = new CHdIce(128000);  // above the screen: drawn and clipped
  game->m_hazards[20] = new CHdIce(199);
  game->m_showMapHazards = true;
  game->DrawMiniMap();
  // Each icon is 24 px square at x 600, with its top at 616 - distance / 200: 5000 gives 591 and
  // 128000 gives -24. The icons come in slot order, and a hazard's state or moved x and y changes
  // nothing.
  EXPECT_EQ(Icons(), (std::vector<Rect>{{600, 16, 624, 40, 1017},
                                        {600, 591, 624, 615, 1014},
                                        {600, 566, 624, 590, 1015},
                                        {600, 616, 624, 640, 1016},
                                        {600, -24, 624, 0, 1016}}));
}

TEST_F(MiniMapTest, HoldingQFlipsTheIconsOnEveryFrameAndReleasingKeepsTheLastChoice) {
  ClearHazards();
  game->m_hazards[0] = new CHdCone(264, 5000);
  // Holding Q flips the choice on every frame (frames 1 to 3). Releasing it keeps the last choice
  // (frames 4 and 5).
  const struct {
    bool q;
    bool shown;
  } frames[] = {{false, false}, {true, true}, {true, false}, {true, true}, {false, true}, {false, true}, {true, false}};
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    KitSetKey(kKeyQ, frames[i].q);
    KitClearCallLog();
    game->DrawMiniMap();
    EXPECT_EQ(game->m_showMapHazards, frames[i].shown);
    // The single cone gives exactly one icon whenever the hazards are shown.
    EXPECT_EQ(Icons().size(), frames[i].shown ? 1u : 0u);
  }
}

TEST_F(MiniMapTest, QOnTheTitleDoesNotCarryIntoTheRace) {
  KitSetKey(kKeyQ, true);
  game->UpdateTitle();
  // If the title never read Q, the later check would pass for nothing.
  ASSERT_TRUE(game->m_showMapHazards);
  KitSetKey(kKeyQ, false);
  KitSetKey(kKeyS, true);
  game->UpdateTitle();
  EXPECT_FALSE(game->m_showMapHazards);
}

}  // namespace
