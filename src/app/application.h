// The one application object: window and display, folders and names, the
// picture pack, the screen table with the current screen, the sound manager
// and movie player, and the small state the services share. Every subsystem
// reaches the rest of the engine through it.
#pragma once

#include <cstdint>

#include "foundation/pack_file.h"
#include "foundation/string.h"
#include "platform/platform.h"
#include "sound/movie_player.h"
#include "sound/sound_manager.h"

class Display;
class Canvas;
class Screen;

enum ScreenId : int {
  ScreenLogo = 0,
  ScreenTitleMenu = 1,
  ScreenDemoTitle = 2,
  ScreenFlowchart = 3,
  ScreenEndingList = 4,
  ScreenStaffRoom = 5,
  ScreenGame = 6,
  ScreenCgGallery = 7,
  ScreenSceneMemory = 8,
  ScreenMusicRoom = 9,
  ScreenConfig = 10,
  ScreenSound = 11,
  ScreenSaveLoad = 12,
  ScreenMap = 13,
  ScreenQuit = 14,
};
constexpr int kScreenCount = 15;

// Sound channels the callers choose themselves.
enum SoundChannel : int {
  ChannelVoice = 1,
  ChannelSe = 3,
  ChannelLoopSe = 4,
};

// Makes the screen object for an id 0..13 (null when it cannot). The screens
// live above the application, so the entry function hands the factory in.
using ScreenFactory = Screen* (*)(int id);

class Application {
 public:
  Application();
  virtual ~Application();

  int Init(uintptr_t instance, uintptr_t previous, const char* commandLine, int showCommand);
  int InitGraphics(plat::WindowHandle window, int width, int height);
  void Release();

  int SetCurrentScreen(int id);
  Screen* GetScreen(int id) const;
  int GetCurrentScreenMode() const;
  int RunFrame();
  void CenterWindow();

  // The script's timed wait.
  int IsWaiting();
  void SetWaitTime(uint16_t ms);

  void SnapshotScreen(char hideOverlays);
  Canvas* ComposeScene();

  // Data location.
  int OpenGraphicsPack();
  int OpenSoundPack();
  // The mounted volume labelled discLabel (ASCII case ignored), searched
  // anew at every call: 1 and its root (ending with '/') in *root, or 0.
  int FindDiscDrive(String* root);
  // root + "setup/" + folder + "/" + name on the game disc; 0 (and *out
  // empty) without a disc or for a name that is not inside its folder.
  int DiscPath(String* out, const char* folder, const char* name);
  // The music file name in install/bgm, else on the disc: 1 and its path.
  int FindBgmFile(String* outPath, const char* name);

  // Image service.
  int LoadImage(Canvas* dst, const char* name);
  int ImageExists(const char* name);
  void MakeThumbnail(Canvas* src, Canvas* dst, int maxWidth, int maxHeight);

  // Music services the window procedure and the frame pass use.
  void SetChannelVolume(uint32_t handleOrChannel, int volume);
  void StopBgm(int fade);
  void PumpBgm();
  void ApplyPendingBgm();

  // The display the entry function checks after InitGraphics; 0 = ready.
  int DisplayResult() const { return displayResult; }

  uintptr_t instance = 0;
  uintptr_t previousInstance = 0;
  plat::WindowHandle mainWindow = plat::kNoWindow;
  char* commandLineCopy = nullptr;
  int showCommand = 0;
  Display* display = nullptr;
  Canvas* screenCanvas = nullptr;
  PackFile graphicsPack;
  Canvas* sceneCanvas = nullptr;
  Canvas* spareCanvas = nullptr;
  String windowTitle;
  String installFolder;
  String moduleName;
  String discLabel;
  String voiceFolder;
  String cgFolder;
  int looseImages = 0;
  int glyphTextMode = 0;
  uint32_t playTimeStamp = 0;
  int currentScreen = ScreenLogo;
  Screen* screens[kScreenCount] = {};
  int displayX = 0;
  int displayY = 0;
  int displayWidth = 0;
  int displayHeight = 0;
  int displayBits = 0;
  SoundManager soundManager;
  int looseSounds = 0;
  uint32_t bgmHandle = 0;
  int pendingBgmTrack = -1;
  int pendingBgmLoop = 0;
  MoviePlayer moviePlayer;
  char soundPackName[16] = {};
  char graphicsPackName[16] = {};
  char saveFileName[16] = {};
  uint32_t waitDeadline = 0;
  uint8_t timedWaitPending = 0;
  int pendingFrequency = -1;
  int autoSaveSlot = 0;

  // How screens and the display are made (tests hand in their own), and
  // what the display's own set-up reported: the entry function ends the
  // program when it failed, rather than playing into a black window.
  ScreenFactory screenFactory = nullptr;
  Display* (*displayFactory)(int desktopBits) = nullptr;
  int displayResult = 0;

  // The sound pack handed to the sound manager (empty: sounds are loose).
  String soundPackPath;
};

// Whether a name from a script or the data stays inside the folder it is
// looked up in: not empty, not absolute, no drive colon, no ".." component.
bool IsNameInsideFolder(const char* name);

// Splits an executable path at the native '/': the folder with its trailing
// separator, and the file name. A plain byte search, since the folder may be
// UTF-8 and a Shift-JIS scan would swallow the '/' after a byte such as E3.
// An empty path gives "./" and "".
void SplitExecutablePath(const char* path, String* folder, String* fileName);
