// The cars: the base class, the car list's construction, and the eight
// classes, each overriding only what its driving differs in.
#pragma once

enum CarState {
  kCarStopped = 0,
  kCarDriving = 1,
  kCarCrashed = 2,
  kCarSlipping = 3,
  kCarGoalDrive = 4,
};

// Sideways step per direction code: 1 left, 3 right, 4 straight.
extern const int kDirDx[5];

class CCar {
 public:
  CCar();
  virtual ~CCar();
  virtual void Init();
  virtual void Move();
  virtual void Throttle();
  virtual void SpeedDown(double amount);

  void Update();
  bool CanMoveTo(int x, int y) const;

  void DriveRandomLane();
  void DriveZigzag(int dir);
  void DriveWander(int dir);
  void DriveFollowPlayer();

  int m_carState;
  int m_id;
  int m_x;
  int m_y;
  int m_dir;
  double m_speed;
  double m_mileage;
  int m_eventMs;

 protected:
  // Every field as the start grid has it, for the car of that number.
  void PlaceOnGrid(int id, int x, int y);

 private:
  void UpdateDriving();
  void UpdateCrashed();
  void UpdateSlipping();
  void UpdateGoalDrive();
  void SpinInPlace();
  void DriftAside();
  void RecoverFromCrash();
  void DrawSpun() const;
};

// Destroys every car (last first) and creates the eight anew on the grid.
void CreateCars();

class CMyCar : public CCar {
 public:
  CMyCar();
  void Init() override;
  void Move() override;
  void Throttle() override;
  void SpeedDown(double amount) override;
};

class CBlueCar : public CCar {
 public:
  CBlueCar();
  void Init() override;
  void Move() override;
};

class CYellowCar : public CCar {
 public:
  CYellowCar();
  void Init() override;
  void Move() override;
};

class CPinkCar : public CCar {
 public:
  CPinkCar();
  void Init() override;
  void Move() override;
};

class CGreenCar : public CCar {
 public:
  CGreenCar();
  void Init() override;
  void Move() override;
};

class COrangeCar : public CCar {
 public:
  COrangeCar();
  void Init() override;
  void Move() override;
};

class CBrownCar : public CCar {
 public:
  CBrownCar();
  void Init() override;
  void Move() override;
};

class CBlackCar : public CCar {
 public:
  CBlackCar();
  void Init() override;
  void Move() override;
};
