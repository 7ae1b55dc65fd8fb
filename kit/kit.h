// The platform kit: the only door from the game to the window, drawing, sound,
// keyboard, clock and random numbers. Handles are plain ints; -1 means failure.
#pragma once
#include <cstdint>

// Draw target meaning "the back buffer that PresentFrame shows".
constexpr int BackBuffer = -2;

// Play types of PlaySoundHandle.
constexpr int PlayOnce = 1;  // once, in the background
constexpr int PlayLoop = 3;  // looped in the background until stopped

// DirectInput scan codes of the keys the game reads (the kit knows them all).
constexpr int kKeyEscape = 1;
constexpr int kKeyQ = 16;
constexpr int kKeyS = 31;
constexpr int kKeyZ = 44;
constexpr int kKeyX = 45;
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;

// --- window and life cycle -------------------------------------------------
// Frame set-up, before StartupKit: the window's title.
void SetWindowTitle(const char* title);
// Frame set-up, before StartupKit: the icon resource compiled into the program.
void SetWindowIcon(int resourceId);
// Frame set-up, before StartupKit: drawing area size, colour bits, refresh wish.
void SetScreenMode(int width, int height, int bits, int refreshHz);
// Frame set-up, before StartupKit: 1 windowed, 0 full screen.
void ChangeWindowMode(int windowed);
// Frame, once: opens the window and back buffer; -1 on failure (no display,
// or another copy running), else 0. A failed start-up has undone itself.
int StartupKit();
// Frame, once at the end (and after a load failure): closes everything.
void ShutdownKit();
// Frame, after start-up: 0 hides the mouse pointer over the window.
void SetMouseCursorVisible(int visible);
// Frame, after start-up: moves the pointer within the drawing area.
void SetMousePosition(int x, int y);
// Frame loop, before every pass: handles window messages; non-zero once the
// window is closed. Holds the caller while the window is inactive.
int PumpMessages();

// --- random numbers and clock ----------------------------------------------
// Frame, once after start-up (start-up itself seeds from the clock).
void SeedRandom(uint32_t seed);
// Cars' slip and rival driving: a uniform number from 0 to n inclusive.
int GetRandom(int n);
// Everyone who times something: milliseconds, 31 bits, wrapping to 0.
int GetTickMs();
// Frame loop pacing: waits that many milliseconds (about 1 ms accurate).
void SleepMs(int ms);

// --- keyboard --------------------------------------------------------------
// Screens and cars, every frame: 1 while the key of that scan code is held.
int IsKeyDown(int scanCode);

// --- drawing ---------------------------------------------------------------
// Frame, once: where later drawing, clearing and capturing goes.
void SetDrawTarget(int target);
// Frame loop (and tunnel view): the draw target all black.
void ClearScreen();
// Frame loop, end of every pass: shows the back buffer.
void PresentFrame();
// Loading: a PNG file as an image handle; flags unused (0). -1 on failure.
int LoadImageFile(const char* fileName, int flags);
// Loading: a handle drawing one rectangle of a sheet, with its transparency.
int CreateSubImage(int x, int y, int width, int height, int sheet);
// Loading: an off-screen image that can receive CaptureScreenRect.
int CreateRenderTarget(int width, int height, int flags);
// Tunnel view: copies a back-buffer rectangle (right/bottom exclusive) into
// image when it has exactly the image's size and lies inside the screen;
// otherwise copies nothing. 0 on copy, -1 otherwise.
int CaptureScreenRect(int left, int top, int right, int bottom, int image);
// Everyone who draws: top-left at (x, y); transparent 1 blends by alpha (an
// image without alpha leaves black undrawn), 0 covers the rectangle.
int DrawImage(int x, int y, int image, int transparent);
// Spinning cars and cones: centred on (x, y), positive angles clockwise.
int DrawImageRotated(int x, int y, double scale, double angleRad, int image,
                     int transparent, int flipX, int flipY);
// Result words and mini-map icons: scaled into [x1,x2) x [y1,y2).
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent);

// --- sound -----------------------------------------------------------------
// Loading: a whole MP3 decoded into a handle with `buffers` overlapping
// voices; `extra` unused (-1). -1 when missing or undecodable.
int LoadSound(const char* fileName, int buffers, int extra);
// Sound cues: starts a voice (PlayOnce/PlayLoop); fromStart 1 restarts it.
int PlaySoundHandle(int sound, int playType, int fromStart);
// Goal: stops every playing voice of the sound; `flags` unused (0).
int StopSoundHandle(int sound, int flags);
// Sound cues: volume 0..255 (255 full) of the sound's next and current plays.
int SetSoundVolume(int volume, int sound);
// Engine pitch: playback rate in hertz, also of voices already playing.
int SetSoundFrequency(int hz, int sound);

// --- files -----------------------------------------------------------------
// Best time, at start-up: the first max bytes of a plain file; the count
// read, or -1 when it cannot be read (missing, or no plain file).
int ReadFileBytes(const char* name, unsigned char* bytes, int max);
// StoreFileBytes: true when the count bytes the file already holds are to
// stay rather than the fresh ones (another copy's better best time).
using KeepOldBytes = bool (*)(const unsigned char* old, const unsigned char* fresh, int count);
// Best time, at start-up and on every result frame of a win: replaces the
// file whole, without waiting on the disk; 0, or -1 when it cannot be written.
// Where keep is given and prefers the file's own bytes, those are kept.
int StoreFileBytes(const char* name, const unsigned char* bytes, int count, KeepOldBytes keep = nullptr);

// --- messages --------------------------------------------------------------
// Loading and best-time failures: a modal box with one OK button (SIGTERM closes it).
void ShowMessageBox(const char* text, const char* caption);
