/*
 * Defines the shared game values with their starting values, and the helpers for sound cues and
 * clock differences.
 */
#include "common/globals.h"

#include "kit/kit.h"

std::vector<CCar*> g_cars;
std::vector<int> g_sounds;
int g_partsImage[19];
int g_miniCarImage[8];
int g_glyph[200];
double g_playerSpeed = 0.0;
double g_courseDistance = 0.0;
bool g_onIce = false;
int g_spinAngle = 0;
int g_goalDriveOffset = 0;
bool g_alarmPlayed = false;
int g_coneAngle = 0;
bool g_signalPlayed = false;
int g_goalLineY = 0;
int g_engineSound = -1;
int g_lastFrameMs = 0;

void PlaySoundEffect(int id) {
  int handle = g_sounds[id];
  SetSoundVolume(255, handle);
  PlaySoundHandle(handle, PlayOnce, 1);
}

int ElapsedMs(int now, int since) {
  // Unsigned subtraction, then a 31-bit mask: now 5 and since 0x7FFFFFFE give 0x80000007, masked
  // to 7.
  return static_cast<int>((static_cast<unsigned>(now) - static_cast<unsigned>(since)) & 0x7FFFFFFFu);
}
