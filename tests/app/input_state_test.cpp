// The input state against the manual clock: the repeat filter over a run of
// input steps, the active-window test, and hit tests of the cursor the
// headless platform reports.
#include "app/input_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "graphics/display.h"
#include "platform/headless/headless_platform.h"

namespace {

// The window needs a handler, but these tests write codes into the input state themselves, in
// place of a window procedure.
intptr_t IgnoreMessages(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// The installed platform is owned by the plat layer; platform_ is only a borrowed pointer for
// driving the clock, the pointer and the active state. It must not be used after Uninstall.
class InputStateTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStart = 5000;

  void SetUp() override {
    auto p = std::make_unique<plat::HeadlessPlatform>();
    // Taken before the move below, which leaves p empty.
    platform_ = p.get();
    plat::Install(std::move(p));
    platform_->SetTime(kStart);
    gApplication.mainWindow = platform_->CreateMainWindow("input", IgnoreMessages);
    // GetInput answers 0 while the window is inactive, so each test starts with an active one.
    platform_->SetActive(true);
  }

  void TearDown() override {
    // The application object is global and outlives the test. Its display may point to a local of
    // the test body, so both fields are reset before the next test can see them.
    gApplication.mainWindow = plat::kNoWindow;
    gApplication.display = nullptr;
    plat::Uninstall();
  }

  // Moves the pointer now; out of the window when x is negative.
  void MoveCursor(int x, int y) {
    if (x < 0) {
      platform_->ScheduleMoveOut(platform_->Now());
    } else {
      platform_->ScheduleMove(platform_->Now(), x, y);
    }
    // The move is only scheduled above; draining the queue delivers it, so the new position is in
    // force on return.
    plat::Message m;
    while (platform_->PeekMessage(&m)) {
    }
  }

  plat::HeadlessPlatform* platform_ = nullptr;
  // Tests that run a table make a fresh InputState for each case instead, so no timer or area
  // carries over.
  InputState input_;
};

TEST_F(InputStateTest, RepeatTimerGoesIdleWhenItAnswersTwoOrZero) {
  // Check answers 0 for idle, 1 while the run lasts and 2 once when its duration is over. Update
  // has to run after the clock moves, before Check is asked.
  KeyRepeatTimer timer;
  EXPECT_EQ(timer.Check(13), 0) << "idle";

  timer.Start(13, 100);
  platform_->Advance(99);
  timer.Update();
  EXPECT_EQ(timer.Check(13), 1);
  platform_->Advance(1);
  timer.Update();
  EXPECT_EQ(timer.Check(13), 2);
  EXPECT_EQ(timer.Check(13), 0) << "the duration ended the run";

  timer.Start(13, 100);
  timer.Stop(27);
  // Stop ignores a key that is not being timed, but Check does not: asking for 27 ends the run of
  // 13, as the next two lines show.
  EXPECT_EQ(timer.Check(13), 1) << "stopping another key leaves it";
  EXPECT_EQ(timer.Check(27), 0);
  EXPECT_EQ(timer.Check(13), 0) << "asking for another key ended it";

  timer.Start(13, 100);
  timer.Stop(13);
  EXPECT_EQ(timer.Check(13), 0);
}

// A key held down: the window procedure writes its code again before every
// input step, as the system's typematic repeat does.
TEST_F(InputStateTest, HeldKeyPassesAtOnceThenAfterTheDelayThenEveryInterval) {
  struct Case {
    const char* name;
    int key;
    std::vector<uint32_t> reported;  // ms after the first step; steps every 50 ms to 750
  };
  const std::vector<uint32_t> everyStep = {0,   50,  100, 150, 200, 250, 300, 350,
                                           400, 450, 500, 550, 600, 650, 700, 750};
  // Enter and Escape pass at 0, are held back until 400, then pass 150 ms apart. Ctrl is not
  // filtered and passes on every step.
  const Case cases[] = {
      {"Enter", 13, {0, 400, 550, 700}},
      {"Escape", 27, {0, 400, 550, 700}},
      {"Ctrl", 17, everyStep},
  };
  for (const Case& c : cases) {
    InputState input;
    std::vector<uint32_t> got;
    for (uint32_t t = 0; t <= 750; t += 50) {
      platform_->SetTime(kStart + t);
      // The order matters: the code is written first, Update filters it against the clock, and
      // GetInput then reports what is left.
      input.code = c.key;
      input.Update();
      const int reported = input.GetInput();
      if (reported != 0) {
        EXPECT_EQ(reported, c.key) << c.name << " at " << t;
        got.push_back(t);
      }
    }
    // Comparing whole lists catches a repeat that is missing as well as one too many.
    EXPECT_EQ(got, c.reported) << c.name;
  }
}

// Sequences of single writes with the release the window procedure makes
// after them: button-ups pass mouse flags, which are no key, so the click's
// timer keeps running; a key-up or a cleared code stops the timer.
TEST_F(InputStateTest, ReleasesDecideWhetherTheNextPressIsHeldBack) {
  // After the step: nothing, ClearInput, or ReleaseKey with this value (0 is
  // what a left button-up passes).
  constexpr int kKeep = -1;
  // Both markers are negative, so they cannot be mistaken for a key code or for the flags value 0.
  constexpr int kClear = -2;
  constexpr int kReleaseFlags = 0;
  struct Step {
    uint32_t at;
    int write;  // 0: the procedure wrote nothing since the last step
    int expect;
    int after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In the first case the click at 200 falls within the delay and is dropped, the one at 450 comes
  // after it and passes, and 500 is too close to 450. In the second, code 2 at 100 takes over the
  // timer, so code 1 passes at 200, where the first case dropped it.
  const Case cases[] = {
      {"left clicks at 0, 200, 450, 500 and 650 ms",
       {{0, 1, 1, kReleaseFlags},
        {100, 0, 0, kKeep},
        {200, 1, 0, kReleaseFlags},
        {450, 1, 1, kReleaseFlags},
        {500, 1, 0, kReleaseFlags},
        {650, 1, 1, kReleaseFlags}}},
      {"a different code restarts the timer for that code",
       {{0, 1, 1, kReleaseFlags}, {100, 2, 2, kReleaseFlags}, {200, 1, 1, kReleaseFlags}}},
      {"Enter released and pressed again passes at once",
       {{0, 13, 13, kKeep}, {50, 13, 0, 13}, {100, 13, 13, kKeep}}},
      {"a key-up of another key leaves Enter's timer",
       {{0, 13, 13, 27}, {60, 13, 0, kKeep}}},
      {"a cleared code stops its timer",
       {{0, 277, 277, kClear}, {50, 277, 277, kKeep}, {100, 277, 0, kKeep}}},
  };
  for (const Case& c : cases) {
    InputState input;
    for (const Step& s : c.steps) {
      platform_->SetTime(kStart + s.at);
      // With 0 the code stays as the previous step left it; only the clock and Update move on.
      if (s.write != 0) input.code = s.write;
      input.Update();
      EXPECT_EQ(input.GetInput(), s.expect) << c.name << " at " << s.at;
      if (s.after == kClear) {
        input.ClearInput();
      } else if (s.after != kKeep) {
        input.ReleaseKey(static_cast<uintptr_t>(s.after));
      }
      if (s.after != kKeep) {
        // The stored code is cleared by either call, even when the released value is not the timed
        // key and the timer runs on.
        EXPECT_EQ(input.code, 0) << c.name << " at " << s.at;
      }
    }
  }
}

// HasInput follows GetInput and goes quiet with the window, while IsInput compares the stored code
// and still sees it. The code itself is kept, not dropped.
TEST_F(InputStateTest, InactiveWindowHidesTheCodeFromGetInputOnly) {
  input_.code = 13;
  EXPECT_EQ(input_.GetInput(), 13);
  EXPECT_EQ(input_.HasInput(), 1);

  platform_->SetActive(false);
  EXPECT_EQ(input_.GetInput(), 0);
  EXPECT_EQ(input_.HasInput(), 0);
  EXPECT_EQ(input_.IsInput(13), 1);
  EXPECT_EQ(input_.IsInput(1), 0);

  platform_->SetActive(true);
  input_.code = 0;
  EXPECT_EQ(input_.HasInput(), 0);
}

TEST_F(InputStateTest, SetHitAreaTakesIdsZeroTo999Only) {
  const struct {
    // The values on either side of the valid range and the extremes of int.
    int id;
    int result;
  } cases[] = {{-1, 0}, {1000, 0}, {INT_MIN, 0}, {INT_MAX, 0}, {0, 1}, {999, 1}};
  for (const auto& c : cases) {
    InputState input;
    EXPECT_EQ(input.SetHitArea(c.id, 1, 2, 3, 4), c.result) << c.id;
    // A refused id must leave no area enabled; an accepted one is enabled by SetHitArea itself.
    EXPECT_EQ(input.GetNthEnabledArea(0), c.result ? c.id : -1) << c.id;
  }
}

TEST_F(InputStateTest, HitTestGivesTheLowestEnabledAreaUnderTheCursor) {
  struct Area {
    int id, x, y, width, height;
    bool enabled;
  };
  struct Case {
    const char* name;
    std::vector<Area> areas;
    int cx, cy;  // cx < 0: the pointer is out of the window
    int expect;
  };
  // Covers 10 to 29 in both directions: the first edge belongs to the area, and x + width = 30
  // does not.
  const Area box = {0, 10, 10, 20, 20, true};
  const Case cases[] = {
      {"top-left corner is inside", {box}, 10, 10, 0},
      {"last pixel inside", {box}, 29, 29, 0},
      {"cursor at x + width", {box}, 30, 15, -1},
      {"cursor at y + height", {box}, 15, 30, -1},
      {"left of the area", {box}, 9, 15, -1},
      {"width 0 never matches", {{0, 10, 10, 0, 50, true}}, 10, 20, -1},
      {"height 0 never matches", {{0, 10, 10, 50, 0, true}}, 20, 10, -1},
      {"overlap: lower id wins whatever the order set",
       {{7, 0, 0, 100, 100, true}, {3, 50, 50, 100, 100, true}}, 60, 60, 3},
      {"overlap: a disabled lower id is passed over",
       {{7, 0, 0, 100, 100, true}, {3, 50, 50, 100, 100, false}}, 60, 60, 7},
      {"id 999 is tested", {{999, 0, 0, 5, 5, true}}, 4, 4, 999},
      {"pointer out of the window", {{0, 0, 0, 100, 100, true}}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    InputState input;
    for (const Area& a : c.areas) {
      ASSERT_EQ(input.SetHitArea(a.id, a.x, a.y, a.width, a.height), 1) << c.name;
      // SetHitArea enables the area, so a disabled one has to be switched off afterwards.
      if (!a.enabled) input.areas[a.id].enabled = 0;
    }
    MoveCursor(c.cx, c.cy);
    EXPECT_EQ(input.HitTest(gApplication.mainWindow), c.expect) << c.name;
    // HitTest stores the cursor position whether or not an area matched, and stores -1 for both
    // coordinates when the pointer is outside.
    EXPECT_EQ(input.CursorX(), c.cx < 0 ? -1 : c.cx) << c.name;
    EXPECT_EQ(input.CursorY(), c.cx < 0 ? -1 : c.cy) << c.name;
  }
}

TEST_F(InputStateTest, DisableAllHitAreasEndsEveryMatch) {
  // The first, a middle and the last id cover the same rectangle, so a single one left enabled
  // would still match after the call.
  for (int id : {0, 500, 999}) input_.SetHitArea(id, 0, 0, 1024, 768);
  MoveCursor(100, 100);
  EXPECT_EQ(input_.HitTest(gApplication.mainWindow), 0);
  input_.DisableAllHitAreas();
  EXPECT_EQ(input_.HitTest(gApplication.mainWindow), -1);
  EXPECT_EQ(input_.GetNthEnabledArea(0), -1);
}

TEST_F(InputStateTest, GetNthEnabledAreaCountsInIdOrder) {
  // Set out of order and with 8 switched off, the enabled ids count as 3, 7, 999 from n = 0. A
  // negative n, or one past the last enabled area, gives -1.
  for (int id : {999, 7, 3, 8}) input_.SetHitArea(id, 0, 0, 1, 1);
  input_.areas[8].enabled = 0;
  const struct {
    int n, id;
  } cases[] = {{-1, -1}, {INT_MIN, -1}, {0, 3}, {1, 7}, {2, 999}, {3, -1}, {1000, -1}};
  for (const auto& c : cases) EXPECT_EQ(input_.GetNthEnabledArea(c.n), c.id) << c.n;
}

TEST_F(InputStateTest, HasCursorMovedComparesWithThePositionTheHitTestKept) {
  MoveCursor(40, 50);
  input_.HitTest(gApplication.mainWindow);
  EXPECT_EQ(input_.HasCursorMoved(gApplication.mainWindow), 0);
  MoveCursor(41, 50);
  EXPECT_EQ(input_.HasCursorMoved(gApplication.mainWindow), 1);
  // HasCursorMoved only compares; the reference position changes when HitTest runs, so the answer
  // stays 1 until then.
  EXPECT_EQ(input_.HasCursorMoved(gApplication.mainWindow), 1) << "asking keeps nothing";
  input_.HitTest(gApplication.mainWindow);
  EXPECT_EQ(input_.HasCursorMoved(gApplication.mainWindow), 0);
}

// The mask canvas comes from the application's display and goes back to it;
// it is never sized or enabled, so hit tests fall through to -1.
TEST_F(InputStateTest, HitMaskIsBorrowedFromTheDisplayAndDecidesNothing) {
  EXPECT_EQ(input_.CreateHitMask(), 0) << "no display yet";
  EXPECT_FALSE(input_.HasHitMask());

  // Local to this test; the global only borrows it, and TearDown clears that pointer.
  GdiDisplay32 display;
  gApplication.display = &display;
  const int before = display.SurfaceCount();
  ASSERT_EQ(input_.CreateHitMask(), 1);
  EXPECT_EQ(display.SurfaceCount(), before + 1);
  EXPECT_EQ(input_.CreateHitMask(), 1);
  // The second call reports success but keeps the canvas it already has.
  EXPECT_EQ(display.SurfaceCount(), before + 1) << "a second start-up must not keep two";

  MoveCursor(10, 10);
  EXPECT_EQ(input_.HitTestMask(gApplication.mainWindow), -1);
  EXPECT_EQ(input_.HitTest(gApplication.mainWindow), -1);

  // Done while the display still exists, because the canvas goes back to it. Releasing again
  // changes nothing, as the count below shows.
  input_.ReleaseHitMask();
  EXPECT_EQ(display.SurfaceCount(), before);
  EXPECT_FALSE(input_.HasHitMask());
  input_.ReleaseHitMask();
  EXPECT_EQ(display.SurfaceCount(), before);
}

}  // namespace
