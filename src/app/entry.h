// The program's entry, its main window procedure, the message loop and the
// switch between the desktop and full screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Runs the whole program: start-up, the message loop, shut-down. Returns the
// exit status: 1 when a compile of this run failed, else 0.
int BriselMain(const char* commandLine);

intptr_t MainWindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The message loop: wait for one message and dispatch it, run one frame pass,
// then dispatch whatever else waits without running frames; until quit.
void RunMessageLoop();

void SaveDisplayMode();
int SetFullScreenMode(int width, int height);
void RestoreDisplayMode();
int IsFullScreenMode();

// The debug level the command line gave (0 when it holds no number).
int ParseDebugLevel(const char* commandLine);

// The movie volume for a BGM volume 0..100: the master volume and the mutes
// do not enter it.
int MovieVolumeFor(int bgmVolume);
