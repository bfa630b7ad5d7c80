// Shared pieces of the definition-data tests: a DefineData of the test's own
// wired to the test's engine and to recording services, a compile from
// source text (UTF-8 in the test, Shift-JIS to the compiler), the decoded
// vn_define.dat, and records built byte by byte from the file format.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory_file.h"
#include "foundation/scrambler.h"
#include "platform/sjis.h"
#include "script/define_data.h"
#include "script/define_services.h"
#include "script_fixture.h"

namespace define_test {

using Bytes = std::vector<uint8_t>;

inline Bytes I32(int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
inline Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline std::string Sjis(const std::string& utf8) { return sjis::FromUtf8(utf8); }

// The 512-byte animation record: name at 0 (260 bytes), second name at 260
// (200), then thirteen i32 from 460: sourceX, sourceY, width, height, alphaX,
// alphaY, offsetX, offsetY, frameCount, frameInterval, loopPause,
// pauseRange, memberIndex.
inline Bytes Anime(const std::string& name, const std::string& second,
                   std::initializer_list<int32_t> fields) {
  Bytes b(512, 0);
  std::memcpy(b.data(), name.data(), name.size());
  std::memcpy(b.data() + 260, second.data(), second.size());
  size_t at = 460;
  for (int32_t v : fields) {
    const Bytes i = I32(v);
    std::copy(i.begin(), i.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    at += 4;
  }
  return b;
}

// What the lookups asked of the anime layer, and the stage they read.
class RecordingServices : public DefineServices {
 public:
  void StopKutiAnimes() override { calls.push_back("stop"); }
  void StartKutiAnime(int slot, const char* name, Surface* canvas, int32_t x) override {
    calls.push_back("kuti " + std::to_string(slot) + " " + name + " x" + std::to_string(x) +
                    (canvas == SpriteCanvas(slot) ? "" : " wrong canvas"));
  }
  void StartKutiAnimePair(int number, const char* name, Surface* canvas, int32_t x,
                          const char* second) override {
    calls.push_back("pair " + std::to_string(number) + " " + name + " " + second + " x" + std::to_string(x) +
                    (canvas == BackgroundCanvas() ? "" : " wrong canvas"));
  }
  void ClearFullAnimes() override { calls.push_back("clear"); }
  void StartFullAnime(int request, const char* name, Surface* canvas, int32_t x) override {
    calls.push_back("full " + std::to_string(request) + " " + name + " x" + std::to_string(x) +
                    (canvas == fullCanvas ? "" : " wrong canvas"));
  }
  const char* SpriteName(int slot) override { return sprites[slot].c_str(); }
  Surface* SpriteCanvas(int slot) override { return reinterpret_cast<Surface*>(&canvasMarks[slot]); }
  int32_t SpriteX(int slot) override { return 100 + slot; }
  const char* BackgroundName() override { return background.c_str(); }
  Surface* BackgroundCanvas() override { return reinterpret_cast<Surface*>(&canvasMarks[20]); }

  std::vector<std::string> calls;
  std::string sprites[20];
  std::string background;
  Surface* fullCanvas = nullptr;
  // Distinct addresses that stand for canvases; never drawn into.
  char canvasMarks[21] = {};
};

class DefineTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    data_ = std::make_unique<DefineData>();
    data_->engine = engine_.get();
    data_->services = &services_;
  }
  void TearDown() override {
    data_.reset();
    ScriptTest::TearDown();
  }

  // Compiles the source through the data's own entry.
  int Compile(const std::string& utf8) {
    const std::string text = Sjis(utf8);
    data_->reader.SetDefaultDelimiters();
    data_->reader.LoadFromMemory(text.data(), static_cast<int>(text.size()));
    return data_->CompileDefine();
  }
  // The plain content of vn_define.dat in the working folder.
  Bytes Plain() {
    BinaryBuffer stored;
    BinaryBuffer plain;
    if (stored.LoadFromFile("vn_define.dat", 0) != ResultOk) return {};
    StreamScrambler scrambler;
    EXPECT_EQ(scrambler.DecodeStream(&stored, &plain), ResultOk);
    const uint8_t* data = plain.GetData();
    return data ? Bytes(data, data + plain.GetSize()) : Bytes();
  }
  // compile.log as UTF-8 ("" when there is none).
  std::string Log() { return Exists("compile.log") ? sjis::ToUtf8(ReadFile("compile.log")) : ""; }
  static std::string Framed(const std::string& lines) {
    return "\r\n*** スクリプトコンパイル　エラー記録 開始 ***\r\n\r\n\r\n" + lines +
           "\r\n\r\n*** スクリプトコンパイル　エラー記録 終了 ***\r\n";
  }
  // Loads a plain content as vn_define.dat at level 0.
  int LoadContent(const Bytes& plain) {
    WriteFile("vn_define.dat", script_test::Scramble(plain));
    return data_->LoadDefine("vn_define", 0);
  }

  RecordingServices services_;
  std::unique_ptr<DefineData> data_;
};

}  // namespace define_test
