// The platform contract the engine's loop relies on, run on the headless
// backend: the message queue, window timers, dispatch from inside handlers,
// the close path and input translation with the layer's own key repeat.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "headless_fixture.h"

using namespace plat;
using plat_test::HeadlessTest;

namespace {

// The tests schedule input at absolute clock times, kBase plus an offset, and subtract it from the
// times they read back, so the numbers in the expectations are milliseconds since the start of the
// test.
constexpr uint32_t kBase = HeadlessPlatform::kClockBase;
constexpr uint32_t kAppMsg = kMsgApp + 1;

// The fixtures add nothing to HeadlessTest; deriving them just gives each group its own gtest
// suite name. They share its p_, window_, handler_ and seen_, and gtest builds a new fixture
// object for each test.
class Queue : public HeadlessTest {};
class Timers : public HeadlessTest {};
class Close : public HeadlessTest {};
class Keys : public HeadlessTest {};
class Mouse : public HeadlessTest {};

// ------------------------------------------------------------------ queue

TEST_F(Queue, PeekTakesAtMostOneAndNeverWaits) {
  Message m;
  EXPECT_FALSE(p_.PeekMessage(&m));
  EXPECT_EQ(p_.Now(), kBase);  // an empty poll does not move the clock
  p_.PostMessage(window_, kAppMsg, 1, 2);
  p_.PostMessage(window_, kAppMsg, 3, 4);
  ASSERT_TRUE(p_.PeekMessage(&m));
  EXPECT_EQ(m.code, kAppMsg);
  EXPECT_EQ(m.wparam, 1u);
  EXPECT_EQ(m.lparam, 2);
  ASSERT_TRUE(p_.PeekMessage(&m));
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_FALSE(p_.PeekMessage(&m));
}

TEST_F(Queue, PostsAreNeverMerged) {
  for (int i = 0; i < 5; ++i) p_.PostMessage(window_, kAppMsg, 7, 7);
  // Drain both returns the messages it took and dispatches them, so the returned list, the window
  // procedure's record and the dispatch counter must agree on five. Timer ticks and mouse moves
  // are merged, but identical posts are not.
  EXPECT_EQ(Drain().size(), 5u);
  EXPECT_EQ(seen_.size(), 5u);
  EXPECT_EQ(p_.DispatchedCount(), 5u);
}

TEST_F(Queue, GetMessageGivesZeroForQuitAndOneOtherwise) {
  p_.PostMessage(window_, kAppMsg, 0, 0);
  p_.PostMessage(kNoWindow, kMsgQuit, 0, 0);
  Message m;
  // The return value steers the loop: 1 for an ordinary message and 0 for quit. The quit is still
  // written to m, as the check of its code shows.
  EXPECT_EQ(p_.GetMessage(&m), 1);
  EXPECT_EQ(p_.GetMessage(&m), 0);
  EXPECT_EQ(m.code, kMsgQuit);
  // A message for no window has no procedure to go to.
  EXPECT_EQ(p_.DispatchMessage(m), 0);
  EXPECT_TRUE(seen_.empty());
  // A null pointer gives -1, which counts as true in a bare while (GetMessage(&m)), so a loop has
  // to test for a negative result as RunUntil does.
  EXPECT_EQ(p_.GetMessage(nullptr), -1);
}

TEST_F(Queue, PostFromAnotherThreadWakesABlockedGetMessage) {
  // Nothing is scheduled, so GetMessage really blocks until the post.
  std::atomic<bool> posted{false};
  // The real 50 ms sleep lets the main thread get into GetMessage first. The flag is set before
  // the post, so a main thread that has the message must also see posted as true.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    posted = true;
    p_.PostMessage(window_, kAppMsg, 42, 0);
  });
  Message m;
  // The checks up to the join are EXPECTs: a failed ASSERT would return from the test with the
  // thread still joinable, and its destructor would end the program.
  EXPECT_EQ(p_.GetMessage(&m), 1);
  EXPECT_TRUE(posted.load());
  EXPECT_EQ(m.code, kAppMsg);
  EXPECT_EQ(m.wparam, 42u);
  poster.join();
}

TEST_F(Queue, ManyPostsFromManyThreadsAllArrive) {
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The wparam tells the thread and the lparam the post's number within it, but only the total
      // is checked, not how the threads' posts interleave.
      for (int i = 0; i < kEach; ++i) p_.PostMessage(window_, kAppMsg, static_cast<uintptr_t>(t), i);
    });
  int got = 0;
  Message m;
  // Messages are taken while the threads are still posting, so GetMessage may find the queue empty
  // and wait. No quit is posted, so the count of 4 * 250 = 1000 ends the loop.
  while (got < kThreads * kEach) {
    ASSERT_EQ(p_.GetMessage(&m), 1);
    ++got;
  }
  for (auto& th : threads) th.join();
  // After the joins nobody can post any more, so an empty queue here means that exactly 1000
  // messages came, with none duplicated.
  EXPECT_FALSE(p_.PeekMessage(&m));
}

TEST_F(Queue, PollAndDispatchFromInsideADispatchedHandler) {
  // The engine runs nested loops (a message box, a wait) from its handlers:
  // nothing may be locked while a message is dispatched.
  int depth = 0, maxDepth = 0;
  // Message 1 does all the nested work. It posts 3, drains 2 and 3 through an inner loop that
  // calls this same handler again, and then waits for 4 from the other thread.
  handler_ = [&](WindowHandle w, uint32_t code, uintptr_t wp, intptr_t) -> intptr_t {
    if (code != kAppMsg) return 0;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (wp == 1) {
      // This goes behind message 2, which was queued before the dispatch began, so the inner loop
      // handles 2 and then 3.
      p_.PostMessage(w, kAppMsg, 3, 0);  // posting from inside
      p_.SetTimer(w, 9, 10);
      Message inner;
      while (p_.PeekMessage(&inner)) p_.DispatchMessage(inner);
      // The timer has to go before the wait below. A headless wait jumps the clock to the next
      // deadline, so a timer still set would deliver its tick there instead of message 4. Peeking
      // does not move the clock, so the 10 ms tick did not fall due in the inner loop.
      EXPECT_TRUE(p_.KillTimer(w, 9));
      EXPECT_EQ(p_.GetMessage(&inner), 1);  // and a waiting take from inside
      EXPECT_EQ(inner.wparam, 4u);
    }
    --depth;
    return 0;
  };
  p_.PostMessage(window_, kAppMsg, 1, 0);
  p_.PostMessage(window_, kAppMsg, 2, 0);
  Message m;
  // Message 1 is taken before the thread starts, so a failed ASSERT here cannot leave a joinable
  // thread behind.
  ASSERT_EQ(p_.GetMessage(&m), 1);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p_.PostMessage(window_, kAppMsg, 4, 0);
  });
  p_.DispatchMessage(m);
  later.join();
  // Message 4 was taken inside the handler but not dispatched, so the window procedure has seen
  // just three messages.
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].wparam, 1u);
  EXPECT_EQ(seen_[1].wparam, 2u);
  EXPECT_EQ(seen_[2].wparam, 3u);
  // Messages 2 and 3 run one after the other inside message 1, so the depth reaches 2 and no
  // further.
  EXPECT_EQ(maxDepth, 2);
}

// ----------------------------------------------------------------- timers

TEST_F(Timers, OnePendingTickPerIdHoweverLate) {
  p_.SetTimer(window_, 1, 100);
  // The deadlines at 100, 200 and 300 have all passed by now, yet they leave a single tick to
  // take.
  p_.Advance(350);  // three and a half periods late
  Message m;
  ASSERT_TRUE(p_.PeekMessage(&m));
  EXPECT_EQ(m.code, kMsgTimer);
  EXPECT_EQ(m.wparam, 1u);
  EXPECT_EQ(m.window, window_);
  EXPECT_FALSE(p_.PeekMessage(&m));
}

TEST_F(Timers, TicksOnlyWhenNothingElseWaits) {
  p_.SetTimer(window_, 1, 10);
  // The tick due at 10 ms is already late before the post and the key exist, and it still comes
  // out last: the order follows the kind of message, not the time it fell due.
  p_.Advance(20);
  p_.PostMessage(window_, kAppMsg, 0, 0);
  p_.ScheduleKey(p_.Now(), 'A', true);
  // The post came first, the key is pumped after it, the tick waits for both.
  EXPECT_EQ(Codes(Drain()), (std::vector<uint32_t>{kAppMsg, kMsgKeyDown, kMsgTimer}));
}

TEST_F(Timers, GetMessageWaitsForTheNextTickOfEachTimer) {
  // The headless wait jumps the clock to the earliest deadline.
  p_.SetTimer(window_, 1, 50);
  p_.SetTimer(window_, 2, 80);
  struct Tick { uint32_t at; uintptr_t id; };
  // These are the multiples of 50 and of 80 up to 250. The two timers first coincide at 400, past
  // the end of the table, so the test fixes no order for ticks due at the same moment.
  const Tick expected[] = {{50, 1}, {80, 2}, {100, 1}, {150, 1}, {160, 2}, {200, 1}, {240, 2}, {250, 1}};
  for (const Tick& t : expected) {
    uint32_t at = 0;
    // Get returns the next message and reports through its argument the clock time at which it
    // came.
    Message m = Get(&at);
    EXPECT_EQ(m.code, kMsgTimer);
    EXPECT_EQ(m.wparam, t.id) << "at " << t.at;
    EXPECT_EQ(at - kBase, t.at);
  }
}

TEST_F(Timers, SettingAnIdAgainReplacesItsPeriod) {
  p_.SetTimer(window_, 1, 100);
  // The second call replaces the first timer instead of adding one: the tick at 100 does not come,
  // and the new period gives 300 and then 600.
  p_.SetTimer(window_, 1, 300);
  uint32_t at = 0;
  Get(&at);
  EXPECT_EQ(at - kBase, 300u);
  Get(&at);
  EXPECT_EQ(at - kBase, 600u);
}

TEST_F(Timers, PeriodsBelowTenMillisecondsRunAtTen) {
  struct Case { uint32_t period, firstTick; };
  for (const Case c : {Case{0, 10}, Case{1, 10}, Case{9, 10}, Case{10, 10}, Case{11, 11}}) {
    // The clock goes back to the base for each case, so the first tick can be compared with the
    // period directly: a period of 9 is raised to 10, while 11 stays 11.
    p_.SetTime(kBase);
    p_.SetTimer(window_, 5, c.period);
    uint32_t at = 0;
    Get(&at);
    EXPECT_EQ(at - kBase, c.firstTick) << "period " << c.period;
    p_.KillTimer(window_, 5);
  }
}

TEST_F(Timers, KillStopsTheTicksAndForgetsAPendingOne) {
  p_.SetTimer(window_, 1, 10);
  // The tick due at 10 ms is now waiting but not yet taken, so the kill has a pending tick to
  // discard as well as a timer to stop.
  p_.Advance(15);
  EXPECT_TRUE(p_.KillTimer(window_, 1));
  // The result tells whether there was a timer to kill: false for one already killed, and equally
  // for an id that was not set.
  EXPECT_FALSE(p_.KillTimer(window_, 1));
  EXPECT_FALSE(p_.KillTimer(window_, 77));
  p_.Advance(100);
  Message m;
  EXPECT_FALSE(p_.PeekMessage(&m));
}

TEST_F(Timers, ALateLoopKeepsTheCadenceWithoutABurst) {
  p_.SetTimer(window_, 1, 100);
  p_.Advance(130);  // tick due at 100 taken at 130: the next is still at 200
  Message m;
  ASSERT_TRUE(p_.PeekMessage(&m));
  EXPECT_FALSE(p_.PeekMessage(&m));
  uint32_t at = 0;
  // The next deadline is counted from the old one, 100 + 100 = 200, not from the moment the late
  // tick was taken, which would give 230.
  Get(&at);
  EXPECT_EQ(at - kBase, 200u);
}

TEST_F(Timers, TicksAcrossTheClockWrap) {
  // The clock starts 31 ms before it wraps. The first tick comes 11 ms before the wrap and the
  // others about 9, 29 and 49 ms after it, so a plain comparison of times would misjudge the
  // second deadline.
  p_.SetTime(0xFFFFFFFFu - 30);
  p_.SetTimer(window_, 1, 20);
  for (int i = 0; i < 4; ++i) {
    uint32_t at = 0;
    Message m = Get(&at);
    EXPECT_EQ(m.code, kMsgTimer);
    EXPECT_NE(at, 0u);
  }
  // Four ticks 20 ms apart from just below the wrap end up just above it.
  EXPECT_LT(p_.Now(), 100u);
}

// ------------------------------------------------------------ close path

intptr_t Forward(HeadlessPlatform& p, WindowHandle w, uint32_t c, uintptr_t wp, intptr_t lp) {
  // The close path lives in the default procedure: it turns Alt+F4 into a close and a close into
  // hiding and destroying. The Close tests install this as their handler so that dispatched
  // messages reach it.
  return p.DefWindowProc(w, c, wp, lp);
}

TEST_F(Close, CloseHidesTheWindowAndSendsDestroy) {
  handler_ = [&](WindowHandle w, uint32_t c, uintptr_t wp, intptr_t lp) { return Forward(p_, w, c, wp, lp); };
  ASSERT_TRUE(p_.WindowVisible());
  // The default procedure is called directly, so the close itself does not pass through the
  // handler and the destroy is the only message recorded.
  p_.DefWindowProc(window_, kMsgClose, 0, 0);
  EXPECT_FALSE(p_.WindowVisible());
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].code, kMsgDestroy);
  // The destroy handling runs once however often the close comes.
  p_.DefWindowProc(window_, kMsgClose, 0, 0);
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(Close, AltF4ClosesThroughTheWindowProcedure) {
  handler_ = [&](WindowHandle w, uint32_t c, uintptr_t wp, intptr_t lp) { return Forward(p_, w, c, wp, lp); };
  // One key sets off the whole chain: the handler forwards the system key down, which leads to a
  // close, and forwarding that close leads to the destroy.
  p_.ScheduleKey(p_.Now(), kVkF4, true, /*alt=*/true);
  Drain();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].code, kMsgSysKeyDown);
  EXPECT_EQ(seen_[0].wparam, kVkF4);
  EXPECT_EQ(seen_[1].code, kMsgClose);
  EXPECT_EQ(seen_[2].code, kMsgDestroy);
  EXPECT_FALSE(p_.WindowVisible());
}

TEST_F(Close, F4WithoutAltDoesNotClose) {
  handler_ = [&](WindowHandle w, uint32_t c, uintptr_t wp, intptr_t lp) { return Forward(p_, w, c, wp, lp); };
  // Without alt the key arrives as an ordinary key down, and the default procedure does not turn
  // that into a close.
  p_.ScheduleKey(p_.Now(), kVkF4, true);
  Drain();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].code, kMsgKeyDown);
  EXPECT_TRUE(p_.WindowVisible());
}

TEST_F(Close, RequestCloseGoesThroughCloseAndDestroyNeverQuit) {
  handler_ = [&](WindowHandle w, uint32_t c, uintptr_t wp, intptr_t lp) { return Forward(p_, w, c, wp, lp); };
  // Several requests before the loop looks make one close.
  p_.RequestClose();
  p_.RequestClose();
  EXPECT_TRUE(p_.CloseRequested());
  Message m;
  EXPECT_EQ(p_.GetMessage(&m), 1);
  EXPECT_EQ(m.code, kMsgClose);
  EXPECT_EQ(m.window, window_);
  // Taking the close message clears the request, so one request is not delivered again on the next
  // poll.
  EXPECT_FALSE(p_.CloseRequested());
  p_.DispatchMessage(m);
  // No quit follows the destroy. A loop that has to end when the window closes must arrange that
  // in its own destroy handling.
  EXPECT_FALSE(p_.PeekMessage(&m));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].code, kMsgClose);
  EXPECT_EQ(seen_[1].code, kMsgDestroy);
  EXPECT_FALSE(p_.WindowVisible());
}

TEST_F(Close, ScriptedCloseArrivesAtItsTime) {
  // The wait jumps the clock to the scheduled time, so the close is read at exactly kBase + 500.
  p_.ScheduleClose(kBase + 500);
  uint32_t at = 0;
  Message m = Get(&at);
  EXPECT_EQ(m.code, kMsgClose);
  EXPECT_EQ(at, kBase + 500);
}

TEST_F(Close, RequestCloseFromAnotherThreadEndsABlockedWait) {
  // A signal handler cannot notify anyone; the blocked wait still sees the flag.
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p_.RequestClose();
  });
  Message m;
  EXPECT_EQ(p_.GetMessage(&m), 1);
  EXPECT_EQ(m.code, kMsgClose);
  t.join();
}

TEST(CloseBeforeWindow, IsKeptUntilThereIsAWindow) {
  // The fixture already has a window, so this test builds a bare platform of its own. The first
  // poll finds no window to address the close to and leaves the request standing.
  HeadlessPlatform p;
  p.RequestClose();
  Message m;
  EXPECT_FALSE(p.PeekMessage(&m));
  const WindowHandle w = p.CreateMainWindow("late", [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  ASSERT_TRUE(p.PeekMessage(&m));
  EXPECT_EQ(m.code, kMsgClose);
  EXPECT_EQ(m.window, w);
}

// ------------------------------------------------------------------- keys

struct KeyCase {
  const char* name;
  uint32_t vk;
  bool alt;
  // The up code needs no column: alt combinations and F10 are released with kMsgKeyUp too,
  // although their downs use the system code.
  uint32_t downCode;
};

TEST_F(Keys, DownAndUpCodes) {
  const KeyCase cases[] = {
      {"letter", 'A', false, kMsgKeyDown},
      {"enter", kVkReturn, false, kMsgKeyDown},
      {"ctrl", kVkControl, false, kMsgKeyDown},
      {"alt+letter", 'X', true, kMsgSysKeyDown},
      {"alt+enter", kVkReturn, true, kMsgSysKeyDown},
      {"alt alone", kVkMenu, true, kMsgSysKeyDown},
      {"f10", kVkF10, false, kMsgSysKeyDown},
      {"f1", kVkF1, false, kMsgKeyDown},
  };
  for (const KeyCase& c : cases) {
    // Both events are due now, so one Drain collects the pair. The release also keeps the key from
    // being held, and repeating, in the next case.
    p_.ScheduleKey(p_.Now(), c.vk, true, c.alt);
    p_.ScheduleKey(p_.Now(), c.vk, false, c.alt);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_EQ(got[0].code, c.downCode) << c.name;
    EXPECT_EQ(got[0].wparam, c.vk) << c.name;
    EXPECT_EQ(got[1].code, kMsgKeyUp) << c.name;
    EXPECT_EQ(got[1].wparam, c.vk) << c.name;
  }
}

// The times a held key's downs arrive at, relative to the press.
std::vector<uint32_t> DownTimes(const std::vector<plat_test::Seen>& seen, uint32_t vk, uint32_t code,
                                uint32_t since) {
  // The press time is subtracted, so a press at kBase + 100 with a repeat at kBase + 600 gives 0
  // and 500. Matching the code as well as the key keeps plain and system key downs apart.
  std::vector<uint32_t> out;
  for (const auto& s : seen)
    if (s.code == code && s.wparam == vk) out.push_back(s.time - since);
  return out;
}

// Runs the engine's kind of loop until the clock reaches `until` (the tests
// schedule a close there, so the loop always has something to wait for).
void RunUntil(HeadlessPlatform& p, uint32_t until) {
  Message m;
  // The signed difference keeps the test right across the clock wrap: one millisecond before the
  // end it is -1 and the loop goes on, at the end it is 0 and the loop stops.
  while (static_cast<int32_t>(p.Now() - until) < 0) {
    // Only a negative result breaks out. A quit gives 0 and is dispatched like any other message,
    // so the clock decides when the loop ends.
    if (p.GetMessage(&m) < 0) break;
    p.DispatchMessage(m);
  }
}

TEST_F(Keys, RepeatStartsAfter500msThenEvery33ms) {
  p_.ScheduleKey(kBase + 100, 'A', true);
  // The key is held for 650 ms. The repeats fall at 500 and then every 33 ms up to 632; the next
  // would be at 665, after the release.
  p_.ScheduleKey(kBase + 100 + 650, 'A', false);
  p_.ScheduleClose(kBase + 2000);
  RunUntil(p_, kBase + 2000);
  EXPECT_EQ(DownTimes(seen_, 'A', kMsgKeyDown, kBase + 100),
            (std::vector<uint32_t>{0, 500, 533, 566, 599, 632}));
  // The first down is fresh, the repeats say the key was already down.
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].lparam & (1 << 30), 0);
  EXPECT_NE(seen_[1].lparam & (1 << 30), 0);
}

TEST_F(Keys, TheLastKeyHeldRepeatsAndAReleasedOneDoesNotResume) {
  p_.ScheduleKey(kBase + 0, 'A', true);
  // B's repeat is timed from its own press: it fires at 600, 633, 666 and 699 on the test's clock,
  // and the release at 720 comes before 732. A would have repeated first at 500, but B had taken
  // over by then.
  p_.ScheduleKey(kBase + 100, 'B', true);  // B takes over before A repeats
  p_.ScheduleKey(kBase + 700, 'A', false);  // releasing A leaves B repeating
  p_.ScheduleKey(kBase + 720, 'B', false);
  p_.ScheduleClose(kBase + 1500);
  RunUntil(p_, kBase + 1500);
  EXPECT_EQ(DownTimes(seen_, 'A', kMsgKeyDown, kBase), (std::vector<uint32_t>{0}));
  EXPECT_EQ(DownTimes(seen_, 'B', kMsgKeyDown, kBase + 100),
            (std::vector<uint32_t>{0, 500, 533, 566, 599}));
}

TEST_F(Keys, OsRepeatsAreIgnored) {
  p_.ScheduleKey(kBase + 0, 'A', true);
  // These are thirteen repeats, from 30 to 390 ms. The release at 400 comes before the layer's own
  // first repeat at 500, so any second down could only be one of them getting through.
  for (uint32_t t = 30; t < 400; t += 30) p_.ScheduleKey(kBase + t, 'A', true, false, /*osRepeat=*/true);
  p_.ScheduleKey(kBase + 400, 'A', false);
  p_.ScheduleClose(kBase + 1000);
  RunUntil(p_, kBase + 1000);
  EXPECT_EQ(DownTimes(seen_, 'A', kMsgKeyDown, kBase), (std::vector<uint32_t>{0}));
}

TEST_F(Keys, CtrlRepeatsLikeAnyKey) {
  p_.ScheduleKey(kBase + 0, kVkControl, true);
  // Held for 580 ms, the key repeats at 500, 533 and 566; the next repeat at 599 would be too
  // late.
  p_.ScheduleKey(kBase + 580, kVkControl, false);
  p_.ScheduleClose(kBase + 1000);
  RunUntil(p_, kBase + 1000);
  EXPECT_EQ(DownTimes(seen_, kVkControl, kMsgKeyDown, kBase), (std::vector<uint32_t>{0, 500, 533, 566}));
}

TEST_F(Keys, AnAltCombinationRepeatsAsSysKeyDown) {
  p_.ScheduleKey(kBase + 0, 'X', true, true);
  p_.ScheduleKey(kBase + 540, 'X', false, true);
  p_.ScheduleClose(kBase + 1000);
  RunUntil(p_, kBase + 1000);
  EXPECT_EQ(DownTimes(seen_, 'X', kMsgSysKeyDown, kBase), (std::vector<uint32_t>{0, 500, 533}));
  // The repeats keep the code of the first down, so no plain key down may appear among them.
  EXPECT_TRUE(DownTimes(seen_, 'X', kMsgKeyDown, kBase).empty());
}

TEST_F(Keys, LosingFocusStopsTheRepeat) {
  p_.ScheduleKey(kBase + 0, 'A', true);
  // The key gets no release in this script, so the missing repeat at 500 ms is due to the focus
  // loss at 200 alone.
  p_.ScheduleFocus(kBase + 200, false);
  p_.ScheduleClose(kBase + 1000);
  RunUntil(p_, kBase + 1000);
  EXPECT_EQ(DownTimes(seen_, 'A', kMsgKeyDown, kBase), (std::vector<uint32_t>{0}));
  EXPECT_FALSE(p_.IsActive(window_));
}

TEST_F(Keys, FocusMakesTheWindowActive) {
  p_.ScheduleFocus(p_.Now(), false);
  Drain();
  EXPECT_FALSE(p_.IsActive(window_));
  p_.ScheduleFocus(p_.Now(), true);
  Drain();
  EXPECT_TRUE(p_.IsActive(window_));
  // Being active belongs to one window handle: another handle is not active even while the main
  // window has the focus.
  EXPECT_FALSE(p_.IsActive(window_ + 1));
}

// ------------------------------------------------------------------ mouse

struct MouseStep {
  enum Kind { kKey, kButton } kind;
  int what;  // button number or key code
  bool down;
  uint32_t code;      // expected message, 0 for none
  uintptr_t wparam;   // expected flags
};

TEST_F(Mouse, ButtonMessagesCarryTheFlagsOfWhatIsHeld) {
  // The pointer must be inside the picture first, since a press outside is not sent. The button
  // messages below then carry this position.
  p_.ScheduleMove(p_.Now(), 10, 20);
  Drain();
  // Each row builds on the state the earlier ones left. The flags describe what is held after the
  // change: a press includes its own button, and releasing the left one while the right is down
  // leaves kMkRButton alone.
  const MouseStep steps[] = {
      {MouseStep::kButton, 0, true, kMsgLButtonDown, kMkLButton},
      {MouseStep::kButton, 1, true, kMsgRButtonDown, kMkLButton | kMkRButton},
      {MouseStep::kButton, 0, false, kMsgLButtonUp, kMkRButton},
      {MouseStep::kKey, kVkShift, true, kMsgKeyDown, 0},
      {MouseStep::kButton, 2, true, kMsgMButtonDown, kMkRButton | kMkMButton | kMkShift},
      {MouseStep::kButton, 1, false, kMsgRButtonUp, kMkMButton | kMkShift},
      {MouseStep::kKey, kVkControl, true, kMsgKeyDown, 0},
      {MouseStep::kButton, 2, false, kMsgMButtonUp, kMkShift | kMkControl},
      {MouseStep::kKey, kVkShift, false, kMsgKeyUp, 0},
      {MouseStep::kButton, 0, true, kMsgLButtonDown, kMkLButton | kMkControl},
      {MouseStep::kKey, kVkControl, false, kMsgKeyUp, 0},
      {MouseStep::kButton, 0, false, kMsgLButtonUp, 0},
  };
  int i = 0;
  for (const MouseStep& s : steps) {
    if (s.kind == MouseStep::kButton) p_.ScheduleMouseButton(p_.Now(), s.what, s.down);
    else p_.ScheduleKey(p_.Now(), static_cast<uint32_t>(s.what), s.down);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 1u) << "step " << i;
    EXPECT_EQ(got[0].code, s.code) << "step " << i;
    // The flags column is not compared for key rows, because the wparam of a key message is the
    // key code.
    if (s.kind == MouseStep::kButton) {
      EXPECT_EQ(got[0].wparam, s.wparam) << "step " << i;
      EXPECT_EQ(PointParamX(got[0].lparam), 10);
      EXPECT_EQ(PointParamY(got[0].lparam), 20);
    }
    ++i;
  }
}

TEST_F(Mouse, WheelDeltaAboveZeroIsAwayFromTheUser) {
  p_.ScheduleMove(p_.Now(), 5, 6);
  Drain();
  struct Case { int delta; int expected; };
  // The delta is kept to a signed 16-bit value. Without the cap 40000 would wrap round to -25536
  // and turn the scroll the other way.
  for (const Case c : {Case{120, 120}, Case{-120, -120}, Case{360, 360}, Case{-240, -240}, Case{40000, 32767}}) {
    p_.ScheduleWheel(p_.Now(), c.delta);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 1u) << c.delta;
    EXPECT_EQ(got[0].code, kMsgMouseWheel);
    EXPECT_EQ(WheelDelta(got[0].wparam), c.expected);
    // Nothing is held here, and the delta must not spill into the low 16 bits.
    EXPECT_EQ(got[0].wparam & 0xFFFF, 0u);
    EXPECT_EQ(PointParamX(got[0].lparam), 5);
  }
  p_.ScheduleWheel(p_.Now(), 0);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(Mouse, MovesOnlyWhenThePositionChangesAndOutsideIsMinusOne) {
  int x = 0, y = 0;
  p_.GetCursorPos(window_, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // moves is the number of messages the step should give, and cx, cy what GetCursorPos should
  // report afterwards. The steps run in order, each compared with the position the one before it
  // left.
  struct Step { bool out; int x, y; size_t moves; int cx, cy; };
  const Step steps[] = {
      {false, 10, 20, 1, 10, 20},
      {false, 10, 20, 0, 10, 20},  // the same place again: nothing
      {false, 11, 20, 1, 11, 20},
      {true, 0, 0, 0, -1, -1},     // leaving sends nothing
      {false, 11, 20, 1, 11, 20},  // coming back to the same place is a change
      {false, 1023, 767, 1, 1023, 767},
  };
  int i = 0;
  for (const Step& s : steps) {
    if (s.out) p_.ScheduleMoveOut(p_.Now());
    else p_.ScheduleMove(p_.Now(), s.x, s.y);
    const auto got = Drain();
    EXPECT_EQ(got.size(), s.moves) << "step " << i;
    for (const auto& m : got) {
      EXPECT_EQ(m.code, kMsgMouseMove);
      EXPECT_EQ(PointParamX(m.lparam), s.x);
      EXPECT_EQ(PointParamY(m.lparam), s.y);
    }
    // The position is polled even after steps that send nothing, which is how leaving the picture
    // shows up: no message comes, but the cursor reads -1, -1.
    p_.GetCursorPos(window_, &x, &y);
    EXPECT_EQ(x, s.cx) << "step " << i;
    EXPECT_EQ(y, s.cy) << "step " << i;
    ++i;
  }
}

TEST_F(Mouse, MovesWaitingTogetherBecomeTheLatest) {
  p_.ScheduleMove(p_.Now(), 1, 1);
  // The earlier moves have not been taken yet, so each later one replaces them. A handler
  // therefore cannot count on seeing every point the pointer passed.
  p_.ScheduleMove(p_.Now(), 2, 2);
  p_.ScheduleMove(p_.Now(), 3, 3);
  const auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(PointParamX(got[0].lparam), 3);
}

TEST_F(Mouse, MoveCarriesTheHeldFlags) {
  p_.ScheduleMove(p_.Now(), 1, 1);
  p_.ScheduleMouseButton(p_.Now(), 1, true);
  // This takes the first move and the press, so the next Drain holds just the second move with the
  // right button's flag.
  Drain();
  p_.ScheduleMove(p_.Now(), 2, 2);
  const auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wparam, kMkRButton);
}

TEST_F(Mouse, APressOutsideIsNotSentButItsReleaseIs) {
  p_.ScheduleMoveOut(p_.Now());
  p_.ScheduleMouseButton(p_.Now(), 0, true);
  EXPECT_TRUE(Drain().empty());
  p_.ScheduleMove(p_.Now(), 4, 4);
  Drain();
  // The press was dropped, yet its release arrives once the pointer is back inside. Window
  // procedures must cope with a button up that had no matching down.
  p_.ScheduleMouseButton(p_.Now(), 0, false);
  const auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kMsgLButtonUp);
  EXPECT_EQ(got[0].wparam, 0u);
}

TEST_F(Mouse, FullScreenPixelsMapBackToLogical) {
  struct Case { int dw, dh, px, py; bool inside; int lx, ly; };
  // Worked from the third row: (960 - 240) / 1.40625 = 512 and 540 / 1.40625 = 384. Fractions are
  // dropped, so pixel 1679 gives 1439 / 1.40625 = 1023.3 and lands on 1023. Pixels in the bars
  // beside the picture read as -1, -1.
  const Case cases[] = {
      // 1920 x 1080: scale 1.40625, picture 1440 x 1080 from x = 240.
      {1920, 1080, 240, 0, true, 0, 0},
      {1920, 1080, 1679, 1079, true, 1023, 767},
      {1920, 1080, 960, 540, true, 512, 384},
      {1920, 1080, 239, 500, false, -1, -1},
      {1920, 1080, 1680, 500, false, -1, -1},
      // 1280 x 1024: scale 1.25, picture 1280 x 960 from y = 32.
      {1280, 1024, 0, 31, false, -1, -1},
      {1280, 1024, 0, 32, true, 0, 0},
      {1280, 1024, 1279, 991, true, 1023, 767},
      {1280, 1024, 640, 992, false, -1, -1},
      // The desktop at the picture's own size maps one to one.
      {1024, 768, 100, 200, true, 100, 200},
  };
  ASSERT_TRUE(p_.SetFullScreen(true));
  for (const Case& c : cases) {
    // The desktop changes while full screen is already on, so the mapping has to follow the
    // current metrics and not those from when the mode was entered.
    p_.SetDesktopMetrics(DesktopMetrics{c.dw, c.dh, 0, 0, 0});
    p_.SchedulePixelMove(p_.Now(), c.px, c.py);
    Drain();
    int x = 0, y = 0;
    p_.GetCursorPos(window_, &x, &y);
    EXPECT_EQ(x, c.lx) << c.dw << "x" << c.dh << " at " << c.px << "," << c.py;
    EXPECT_EQ(y, c.ly) << c.dw << "x" << c.dh << " at " << c.px << "," << c.py;
  }
  // Windowed, the client area is the picture.
  ASSERT_TRUE(p_.SetFullScreen(false));
  // Pixel 1500 lies beyond the 1024 columns of the picture, so it counts as outside.
  p_.SchedulePixelMove(p_.Now(), 1500, 10);
  Drain();
  int x = 0, y = 0;
  p_.GetCursorPos(window_, &x, &y);
  EXPECT_EQ(x, -1);
  p_.SchedulePixelMove(p_.Now(), 300, 10);
  Drain();
  p_.GetCursorPos(window_, &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 10);
}

TEST(MapToLogical, EdgesAndDegenerateWindows) {
  struct Case { int w, h, x, y; bool inside; int lx, ly; };
  // Coordinates scale by 1024 / w and round down: in the 2048 wide window pixel 1 gives 0.5 and so
  // 0, and pixel 2047 gives 1023.5 and so 1023. In the 512 wide one the last pixel gives 1022, so
  // 1023 is out of reach there.
  const Case cases[] = {
      {2048, 1536, 2047, 1535, true, 1023, 767},
      {2048, 1536, 1, 1, true, 0, 0},
      {2048, 1536, 2, 3, true, 1, 1},
      {512, 384, 511, 383, true, 1022, 766},
      {0, 768, 0, 0, false, -1, -1},
      {1024, 0, 0, 0, false, -1, -1},
      {1024, 768, -1, 0, false, -1, -1},
      {1, 1, 0, 0, false, -1, -1},  // too small to hold a whole row
  };
  for (const Case& c : cases) {
    // The outputs start at a value no case expects, so a -1 in the failing cases must have been
    // written by the function.
    int lx = 7, ly = 7;
    EXPECT_EQ(MapToLogical(c.w, c.h, c.x, c.y, &lx, &ly), c.inside) << c.w << "x" << c.h;
    EXPECT_EQ(lx, c.lx) << c.w << "x" << c.h << " " << c.x;
    EXPECT_EQ(ly, c.ly) << c.w << "x" << c.h << " " << c.y;
  }
}

}  // namespace
