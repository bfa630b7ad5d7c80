// Every instruction, in every run mode, consumes exactly its own bytes. The
// layouts below are written out by hand from the instruction-set description,
// not taken from the opcode table the interpreter reads with, so a row of the
// table that drifts from the format shows up here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interpreter_fixture.h"

namespace {

using interp_test::InterpreterTest;
using interp_test::Program;

// One letter per operand, in byte order:
//   b u8   w u16   i i32   t TextRef   c CodeRef   m message number (4 bytes)
//   x string variable (u16, no tag)   f FlagRef (tag, u16)
//   v ValueOperand (tag 62/63 + u16, any other tag + i32)
//   s StrOperand (tag 68 + u16, any other tag + TextRef)
//   n choice list (u8 count, then that many TextRefs)
const std::map<int, std::string>& Layouts() {
  static const std::map<int, std::string> layouts = {
      // flow, calls, scenes, program switches
      {1, ""}, {2, "b"}, {3, "b"}, {4, ""}, {11, "c"}, {12, "c"}, {13, ""}, {14, ""}, {20, "tt"}, {21, ""},
      {64, "tt"}, {240, "ii"},
      // flags and strings
      {25, "fi"}, {26, "fi"}, {27, "fi"}, {28, "fi"}, {29, "fi"}, {30, "fi"}, {31, "xt"}, {32, "xx"}, {33, "xx"},
      {34, "xt"}, {35, "fii"}, {36, "b"}, {37, "fic"}, {38, "fic"}, {39, "fic"}, {40, "fic"}, {41, "fic"},
      {42, "fic"}, {43, "fic"}, {44, "fic"}, {45, "fic"}, {46, "fic"}, {47, "fic"}, {48, "fic"}, {49, "ff"},
      {50, "ff"}, {51, "ff"}, {52, "ff"}, {53, "ff"}, {54, "ff"}, {55, "fif"}, {56, "ffc"}, {57, "ffc"},
      {58, "ffc"}, {59, "ffc"}, {60, "ffc"}, {61, "ffc"}, {128, "f"}, {129, "f"}, {156, "xi"}, {157, "xi"},
      {158, "xi"}, {159, "f"}, {160, "f"}, {161, "f"}, {162, ""},
      // pictures, sprites, layers
      {70, "t"}, {71, ""}, {72, "bit"}, {73, "bt"}, {74, "bi"}, {75, "bii"}, {76, "b"}, {130, "bt"}, {131, "biit"},
      {87, "ibbb"}, {147, "it"}, {148, ""}, {149, "vvvv"}, {150, "b"}, {151, "vvvv"}, {152, "ivvvvvv"},
      {153, "ivvvvvv"}, {154, "ivvvvvvvv"}, {155, ""},
      // effects
      {77, "b"}, {78, "iiiiiii"}, {79, "w"}, {80, "wwww"}, {81, "t"}, {82, "bt"}, {83, "b"}, {84, ""}, {85, ""},
      {86, "bbbww"}, {88, "t"},
      // sound and movies
      {90, "b"}, {91, ""}, {92, "w"}, {93, "t"}, {94, "t"}, {95, ""}, {96, "wt"}, {97, "w"}, {98, ""}, {99, "i"},
      {100, "i"}, {116, "wwwwwt"}, {117, "wwwwwt"}, {118, "wi"}, {119, "w"}, {120, ""},
      // timing, fonts, animations, text boards, event areas
      {105, "v"}, {106, ""}, {107, ""}, {108, ""}, {109, ""}, {110, ""}, {111, ""}, {112, "b"}, {113, "t"},
      {114, "t"}, {115, ""}, {123, "b"}, {124, "b"}, {125, "iii"}, {126, ""}, {127, "iiiiii"}, {140, "ii"},
      {141, "iiii"}, {142, "iiiis"}, {143, "t"}, {144, "iiii"}, {145, ""}, {146, "ffii"},
      // waits, choices, message lines
      {180, "n"}, {181, "b"}, {182, "b"}, {183, ""}, {184, ""}, {185, ""}, {200, "n"}, {201, "b"},
      {230, "tttm"}, {231, "ttm"}, {232, "ttm"}, {233, "tm"},
  };
  return layouts;
}

struct Case {
  std::string what;
  int32_t at = 0;
  int32_t sentinel = 0;
};

// Writes one instruction of the layout, with the wide or the narrow form of
// each tagged operand and `choices` texts in a choice list; every CodeRef
// points at the byte behind the instruction, where the sentinel goes.
void Emit(Program* p, int code, const std::string& layout, bool wide, int choices, int32_t sentinel) {
  p->Op(static_cast<uint8_t>(code));
  for (char k : layout) {
    switch (k) {
      case 'b': p->U8(1); break;
      case 'w': p->U16(2); break;
      case 'i': p->I32(code == OpProgram ? 3 : 4); break;  // OpProgram 3 does nothing
      case 't': p->Text("x"); break;
      case 'c': p->I32(sentinel); break;
      case 'm': p->I32(wide ? 0x12345 : 7); break;
      case 'x': p->U16(5); break;
      case 'f': p->U8(TagLocalFlag).U16(6); break;
      case 'v':
        if (wide) p->U8(TagImmediate).I32(9);
        else p->U8(TagLocalFlag).U16(9);
        break;
      case 's':
        if (wide) p->U8(TagTextLiteral).Text("x");
        else p->U8(TagStringVar).U16(3);
        break;
      case 'n':
        p->U8(static_cast<uint32_t>(choices));
        for (int i = 0; i < choices; ++i) p->Text("choice");
        break;
      default: ADD_FAILURE() << "no such operand letter " << k;
    }
  }
}

int Size(const std::string& layout, bool wide, int choices) {
  int n = 1;
  for (char k : layout) {
    switch (k) {
      case 'b': n += 1; break;
      case 'w': case 'x': n += 2; break;
      case 'f': n += 3; break;
      case 'v': case 's': n += wide ? 5 : 3; break;
      case 'n': n += 1 + 4 * choices; break;
      default: n += 4; break;
    }
  }
  return n;
}

TEST_F(InterpreterTest, EveryInstructionConsumesExactlyItsOperandsInEveryMode) {
  Program p;
  std::vector<Case> cases;
  int defined = 0;
  for (int code = 0; code < 256; ++code) {
    const auto found = Layouts().find(code);
    if (found == Layouts().end()) {
      // An undefined opcode reads nothing.
      cases.push_back({"undefined " + std::to_string(code), p.Here(), p.Here() + 1});
      p.Op(static_cast<uint8_t>(code)).Op(OpEnd);
      continue;
    }
    ++defined;
    if (code == OpEnd) continue;  // ends the run: see the end-of-code tests
    const std::string& layout = found->second;
    const bool tagged = layout.find_first_of("vsm") != std::string::npos;
    const bool list = layout.find('n') != std::string::npos;
    for (int wide = 0; wide <= (tagged ? 1 : 0); ++wide) {
      for (int choices : list ? std::vector<int>{0, 1, 3} : std::vector<int>{0}) {
        const int32_t at = p.Here();
        const int32_t sentinel = at + Size(layout, wide != 0, choices);
        Emit(&p, code, layout, wide != 0, choices, sentinel);
        ASSERT_EQ(p.Here(), sentinel) << code;
        p.Op(OpEnd);
        cases.push_back({std::to_string(code) + (wide ? " wide" : " narrow") + " n=" + std::to_string(choices), at,
                         sentinel});
      }
    }
  }
  ASSERT_EQ(defined, 139);
  LoadUnchecked(p);

  for (ScriptRunMode mode : {RunNormal, RunScan, RunSkip}) {
    for (const Case& c : cases) {
      Record().SetGosubDepth(0);
      engine_->SetReplayMode(PlayNormal);
      engine_->wantedCase = 0;
      gApplication.currentScreen = ScreenGame;
      engine_->JumpTo(c.at);
      engine_->Step(mode);
      EXPECT_EQ(Cursor(), c.sentinel) << c.what << " in mode " << mode;
      EXPECT_EQ(engine_->runEnded, 0) << c.what << " in mode " << mode;
    }
  }
}

}  // namespace
