// Every process-wide value of the game, one comment each. They live for the
// whole run; the screens, cars and hazards share them through this header.
#pragma once
#include <vector>

class CCar;

// Sound ids: the indices into g_sounds, in the order the files load.
enum SoundId {
  kSeIgnition = 0,
  kSeSignal = 1,
  kSeEngine = 2,
  kSeSlip = 3,
  kSeCrash = 4,
  kSeGoal = 5,
  kSeAlarm = 6,
  kSeContact = 7,
};

// Every live car in race order, the player's first; cars enter themselves.
extern std::vector<CCar*> g_cars;
// The eight sound handles in sound-id order, filled once while loading.
extern std::vector<int> g_sounds;
// The 19 sprites of the parts sheet: cars 0-7, start and goal tiles 8-9,
// hazards by kind 10-13, mini-map hazard icons by kind + 4.
extern int g_partsImage[19];
// The eight mini-map car markers, by car number.
extern int g_miniCarImage[8];
// The image font: 100 glyphs per style, character code minus 32 (+100).
extern int g_glyph[200];
// The player's speed in pixels per frame; the road and hazards scroll by it.
extern double g_playerSpeed;
// Course distance covered this race; hazards come onto the road by it.
extern double g_courseDistance;
// True while the player is inside an ice stretch.
extern bool g_onIce;
// The one spin angle in degrees shared by every crashed car.
extern int g_spinAngle;
// The winner's upward drawing offset during its goal drive.
extern int g_goalDriveOffset;
// The warning alarm has sounded for the pending ice stretch or tunnel.
extern bool g_alarmPlayed;
// The one angle in degrees shared by every cone in flight.
extern int g_coneAngle;
// The countdown's start signal has sounded.
extern bool g_signalPlayed;
// Y of the goal line's first tile on the result screen.
extern int g_goalLineY;
// The engine loop's sound handle, -1 until the first race starts.
extern int g_engineSound;
// Clock reading at the end of the previous frame-loop pass, after its wait.
extern int g_lastFrameMs;

// Every sound cue but the engine loop: full volume, one play from the start.
void PlaySoundEffect(int id);

// Milliseconds from `since` to `now` on the 31-bit clock, correct across its
// wrap back to 0.
int ElapsedMs(int now, int since);
