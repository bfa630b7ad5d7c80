// A headless platform with a main window whose procedure records what it is
// sent, for the platform tests. The window procedure is a plain function, so
// the fixture in use is found through a static pointer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace plat_test {

struct Seen {
  uint32_t code;
  uintptr_t wparam;
  intptr_t lparam;
  uint32_t time;  // the clock when the procedure got it
};

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_ = this;
    window_ = p_.CreateMainWindow("test", &HeadlessTest::Proc);
    p_.ShowMainWindow(window_);
  }
  void TearDown() override { current_ = nullptr; }

  static intptr_t Proc(plat::WindowHandle w, uint32_t code, uintptr_t wp, intptr_t lp) {
    HeadlessTest* t = current_;
    t->seen_.push_back(Seen{code, wp, lp, t->p_.Now()});
    if (t->handler_) return t->handler_(w, code, wp, lp);
    return 0;
  }

  // Takes every message that is waiting (without waiting) and dispatches it.
  std::vector<plat::Message> Drain() {
    std::vector<plat::Message> got;
    plat::Message m;
    while (p_.PeekMessage(&m)) {
      got.push_back(m);
      p_.DispatchMessage(m);
    }
    return got;
  }
  // GetMessage once, remembering the clock it returned at.
  plat::Message Get(uint32_t* at = nullptr) {
    plat::Message m;
    EXPECT_GE(p_.GetMessage(&m), 0);
    if (at) *at = p_.Now();
    return m;
  }
  // The codes of the messages, in order.
  static std::vector<uint32_t> Codes(const std::vector<plat::Message>& ms) {
    std::vector<uint32_t> out;
    for (const auto& m : ms) out.push_back(m.code);
    return out;
  }

  plat::HeadlessPlatform p_;
  plat::WindowHandle window_ = plat::kNoWindow;
  std::vector<Seen> seen_;
  std::function<intptr_t(plat::WindowHandle, uint32_t, uintptr_t, intptr_t)> handler_;

  static inline HeadlessTest* current_ = nullptr;
};

}  // namespace plat_test
