// The real backend: an SDL2 window with a streaming texture for the picture,
// SDL's event queue behind the message loop, SDL message boxes.
//
// The picture is kept as a 1024 x 768 image of its own; Present copies the
// changed rectangle into it and into the texture, and the renderer's logical
// size does the letterboxed scaling, in a window and in full screen alike.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace plat {

// Makes the SDL backend; the factory calls it for the default platform.
std::unique_ptr<Platform> CreateSdlPlatform();

namespace sdl {

// The virtual-key code of an SDL key (its keycode and scancode); 0 for a key
// the engine has no code for. Letters and digits fall back to the key's
// position when the layout gives them no Latin letter or digit (a Cyrillic
// layout, the digit row of AZERTY), as the desktop's own key codes do.
uint32_t VirtualKeyFromSdl(int32_t keycode, int32_t scancode);

}  // namespace sdl

class SdlPlatform : public Platform {
 public:
  struct Options {
    // Draw through a software renderer on the window's own surface instead of
    // a renderer SDL picks. SDL then leaves mouse positions in window pixels,
    // and the backend maps them back itself. For drivers without a renderer,
    // and for tests of that path.
    bool windowSurface = false;
  };

  SdlPlatform() : SdlPlatform(Options{}) {}
  explicit SdlPlatform(const Options& options);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  uint32_t Now() override;
  void Sleep(uint32_t ms) override;

  WindowHandle CreateMainWindow(const char* titleSjis, WindowProc proc) override;
  DesktopMetrics GetDesktopMetrics() override;
  bool SetFullScreen(bool on) override;
  bool IsFullScreen() const override { return fullScreen_; }
  void DisableTextInput(WindowHandle window) override;
  void Present(WindowHandle window, const FrameView& frame, const Rect& rect) override;
  int MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t type) override;

  // False when SDL could not start; the backend then has no window.
  bool Started() const { return started_; }
  // The SDL window and its renderer (nullptr before CreateMainWindow) and the
  // kept picture, 1024 x 768 pixels of 0xFFRRGGBB, for tests.
  SDL_Window* NativeWindow() const { return window_; }
  SDL_Renderer* NativeRenderer() const { return renderer_; }
  const uint32_t* KeptImage() const { return image_.data(); }
  // True when the window draws through the software renderer on its surface.
  bool DrawsToWindowSurface() const { return surfaceMode_; }

 protected:
  void PumpEvents() override;
  void WaitEvents(uint32_t timeoutMs) override;
  void Wake() override;
  void OnWindowShown(WindowHandle window) override;
  void OnWindowHidden(WindowHandle window) override;
  void OnWindowRect(WindowHandle window, int x, int y, int width, int height) override;

 private:
  bool CreateRenderer();
  bool BuildSurfaceRenderer();
  void DestroyRenderer();
  void RenderPicture();
  void Translate(const SDL_Event& event);
  void MovePointer(int x, int y);

  Options options_;
  bool started_ = false;
  uint32_t wakeEventType_ = 0;
  std::atomic<bool> wakePending_{false};

  SDL_Window* window_ = nullptr;
  uint32_t windowId_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool surfaceMode_ = false;
  int surfaceW_ = 0, surfaceH_ = 0;  // the window size the surface renderer was built for
  bool fullScreen_ = false;
  std::vector<uint32_t> image_;

  // Only for a backend whose SDL did not start: the wait has no SDL queue to
  // sleep on, so a post must still wake it.
  std::mutex fallbackLock_;
  std::condition_variable fallbackWake_;
  bool fallbackWoken_ = false;
};

}  // namespace plat
