#include "app/application.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/globals.h"
#include "app/texts.h"
#include "platform/files.h"
#include "graphics/display.h"
#include "screens/screen.h"

namespace {
Display* MakeDisplay(int desktopBits) {
  if (desktopBits <= 16) return new (std::nothrow) GdiDisplay16();
  return new (std::nothrow) GdiDisplay32();
}

void CopyName(char (&field)[16], const char* name) {
  std::strncpy(field, name, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}
}  // namespace

void SplitExecutablePath(const char* path, String* folder, String* fileName) {
  if (!path || !*path) {
    // Data must never land at the file-system root: without a path of our
    // own, the working folder stands in for the install folder.
    folder->Assign("./");
    fileName->Assign("");
    return;
  }
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    folder->Assign("./");
    fileName->Assign(path);
    return;
  }
  // Cut by bytes, not by String's character-aware cuts, for the same reason.
  const std::string folderPart(path, static_cast<size_t>(slash - path) + 1);
  folder->Assign(folderPart.c_str());
  fileName->Assign(slash + 1);
}

Application::Application() = default;

Application::~Application() { Release(); }

int Application::Init(uintptr_t inst, uintptr_t previous, const char* commandLine, int show) {
  instance = inst;
  previousInstance = previous;
  showCommand = show;

  // The names first: every caption, the lock and the window need the title.
  windowTitle.Assign(texts::kWindowTitle);
  discLabel.Assign(texts::kDiscLabel);
  CopyName(soundPackName, texts::kSoundPackName);
  CopyName(graphicsPackName, texts::kGraphicsPackName);
  CopyName(saveFileName, texts::kSaveFileName);

  const size_t length = commandLine ? std::strlen(commandLine) : 0;
  std::free(commandLineCopy);
  commandLineCopy = static_cast<char*>(std::malloc(length + 1));
  if (!commandLineCopy) {
    plat::Get().MessageBox(plat::kNoWindow, texts::kMemoryError, windowTitle.TextOrEmpty(),
                           plat::kMbIconWarning);
    std::exit(0);
  }
  if (length) std::memcpy(commandLineCopy, commandLine, length);
  commandLineCopy[length] = '\0';

  const std::string exe = plat::Get().ExecutablePath();
  SplitExecutablePath(exe.c_str(), &installFolder, &moduleName);
  // The install folder is native bytes (it may be UTF-8): paths that begin
  // with it keep it as it is. The compilers' outputs and the logs use plain
  // names, so it is also the working folder: they land where the loader
  // reads them.
  plat::SetNativePrefix(installFolder.TextOrEmpty());
  plat::Get().SetWorkingFolder(installFolder.TextOrEmpty());

  for (int id = 0; id < kScreenCount; ++id) {
    delete screens[id];
    screens[id] = nullptr;
    if (id < ScreenQuit && screenFactory) screens[id] = screenFactory(id);
  }
  for (Screen* screen : screens) {
    if (screen) screen->Reset();
  }
  currentScreen = ScreenLogo;
  OpenGraphicsPack();
  return 1;
}

int Application::InitGraphics(plat::WindowHandle window, int width, int height) {
  if (window == plat::kNoWindow || width < 1 || height < 1) return 0;
  mainWindow = window;
  const int depth = plat::Get().DesktopDepth();
  const bool lowColour = depth <= 16;

  // The display is made once; a second set-up keeps it and its canvases, so
  // the work canvases are never made twice and never left dangling.
  if (!display) {
    display = (displayFactory ? displayFactory : MakeDisplay)(depth);
    DisplayDesc desc;
    desc.width = width;
    desc.height = height;
    desc.bits = lowColour ? 16 : 24;
    desc.window = window;
    displayBits = lowColour ? 16 : 24;
    glyphTextMode = lowColour ? 0 : 1;
    displayResult = display ? display->Initialize(&desc) : 4;
    if (displayResult != 0) return 1;
    if (lowColour) {
      plat::Get().MessageBox(window, texts::kLowColourWarning, windowTitle.TextOrEmpty(), plat::kMbIconWarning);
    }
  }
  if (displayResult != 0) return 1;
  screenCanvas = display->GetPrimary();
  displayX = 0;
  displayY = 0;
  displayWidth = width;
  displayHeight = height;
  if (!sceneCanvas) {
    sceneCanvas = display->CreateCanvas(0);
    if (sceneCanvas) sceneCanvas->Create(1024, 768);
    spareCanvas = display->CreateCanvas(0);
    if (spareCanvas) {
      spareCanvas->Create(1024, 768);
      spareCanvas->FillRect(0, nullptr);
    }
  }
  return 1;
}

void Application::Release() {
  std::free(commandLineCopy);
  commandLineCopy = nullptr;
  if (display) {
    if (sceneCanvas) display->DestroySurface(sceneCanvas);
    if (spareCanvas) display->DestroySurface(spareCanvas);
  }
  sceneCanvas = nullptr;
  spareCanvas = nullptr;
  for (Screen*& screen : screens) {
    delete screen;
    screen = nullptr;
  }
  delete display;
  display = nullptr;
  screenCanvas = nullptr;
}

int Application::SetCurrentScreen(int id) {
  if (id < 0 || id > ScreenQuit) return 0;
  currentScreen = id;
  return 1;
}

Screen* Application::GetScreen(int id) const {
  if (id < 0 || id > ScreenQuit) return nullptr;
  return screens[id];
}

int Application::GetCurrentScreenMode() const {
  Screen* screen = GetScreen(currentScreen);
  return screen ? screen->GetMode() : 0;
}

int Application::RunFrame() {
  for (;;) {
    const int id = currentScreen;
    if (!GetScreen(id)) return 0;
    // Looked up anew before every call: a screen that switches and returns
    // nonzero hands the rest of the repetition to the new screen.
    for (Screen* screen = GetScreen(currentScreen); screen; screen = GetScreen(currentScreen)) {
      if (!screen->Run()) break;
    }
    ApplyPendingBgm();
    if (currentScreen == id) return 1;
  }
}

void Application::CenterWindow() {
  if (mainWindow == plat::kNoWindow) return;
  const plat::DesktopMetrics m = plat::Get().GetDesktopMetrics();
  const int width = 1024 + 2 * m.frameX;
  const int height = 768 + 2 * m.frameY + m.caption;
  const int x = (m.screenWidth - width) / 2;
  const int y = (m.screenHeight - (768 + 2 * m.frameY)) / 2 - m.caption;
  plat::Get().SetWindowRect(mainWindow, x, y, width, height);
}

int Application::IsWaiting() {
  // No deadline means no wait, whatever the clock says.
  if (waitDeadline == 0) return 0;
  const uint32_t now = plat::Get().Now();
  if (static_cast<int32_t>(now - waitDeadline) <= 0) return 1;
  waitDeadline = 0;
  return 0;
}

void Application::SetWaitTime(uint16_t ms) {
  waitDeadline = plat::Get().Now() + ms;
  // 0 is "no deadline"; a deadline that lands on it moves by a millisecond.
  if (waitDeadline == 0) waitDeadline = 1;
}

void Application::SnapshotScreen(char /*hideOverlays*/) {
  // Hiding the volume display and the quick notice joins here with the anime
  // layer; until then there is nothing drawn over the picture to hide.
  if (sceneCanvas && screenCanvas) {
    const plat::Rect whole{0, 0, 1024, 768};
    sceneCanvas->Blt(0, 0, screenCanvas, &whole);
  }
}

Canvas* Application::ComposeScene() {
  // The newest message is redrawn over the scene by the message window once
  // it lands; until then the scene is the snapshot itself.
  return sceneCanvas;
}

// The music services stand in until the sound library lands: with no device
// there is no stream to set, stop or feed, and no track to start.
void Application::SetChannelVolume(uint32_t, int) {}
void Application::StopBgm(int) {}
void Application::PumpBgm() {}
void Application::ApplyPendingBgm() {}
