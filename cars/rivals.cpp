// The seven rivals: each knows its start place and which driving habit it
// has; everything else is the common car.
#include "cars/car.h"

// Each rival's constructor places it through its own Init, called by its qualified name, and its
// Move hands every frame to one shared habit: random lanes for blue and brown, following the
// player for yellow, zigzag for pink and orange, wandering for green and black.
CBlueCar::CBlueCar() { CBlueCar::Init(); }
// The first rival row stands at y 514 and the second, cars 4 to 7, at y 570.
void CBlueCar::Init() { PlaceOnGrid(1, 232, 514); }
void CBlueCar::Move() { DriveRandomLane(); }

CYellowCar::CYellowCar() { CYellowCar::Init(); }
void CYellowCar::Init() { PlaceOnGrid(2, 296, 514); }
void CYellowCar::Move() { DriveFollowPlayer(); }

CPinkCar::CPinkCar() { CPinkCar::Init(); }
void CPinkCar::Init() { PlaceOnGrid(3, 360, 514); }
void CPinkCar::Move() { DriveZigzag(3); }

CGreenCar::CGreenCar() { CGreenCar::Init(); }
void CGreenCar::Init() { PlaceOnGrid(4, 200, 570); }
// The direction given here holds only below 1000 mileage; green opens heading left, black heading
// right.
void CGreenCar::Move() { DriveWander(1); }

COrangeCar::COrangeCar() { COrangeCar::Init(); }
void COrangeCar::Init() { PlaceOnGrid(5, 264, 570); }
void COrangeCar::Move() { DriveZigzag(1); }

CBrownCar::CBrownCar() { CBrownCar::Init(); }
void CBrownCar::Init() { PlaceOnGrid(6, 328, 570); }
void CBrownCar::Move() { DriveRandomLane(); }

CBlackCar::CBlackCar() { CBlackCar::Init(); }
void CBlackCar::Init() { PlaceOnGrid(7, 392, 570); }
void CBlackCar::Move() { DriveWander(3); }
