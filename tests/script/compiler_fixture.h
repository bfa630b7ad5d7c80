// Shared pieces of the compiler tests: services with a controllable picture
// folder, a compile from source text (UTF-8 in the test, Shift-JIS to the
// compiler), and expected contents built byte by byte from the file format.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "script/scenario_compiler.h"
#include "script_fixture.h"

namespace compiler_test {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces of an instruction.
inline Bytes I32(int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
inline Bytes U16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A whole plain content: header, the code from 12 on, the label table
// {name NUL i32}... 0, the string table {text NUL}... 0.
inline Bytes Content(const Bytes& code, const std::vector<std::pair<std::string, int32_t>>& labels,
                     const std::vector<std::string>& strings) {
  Bytes body = code;
  const int32_t labelTable = 12 + static_cast<int32_t>(body.size());
  for (const auto& [name, offset] : labels) {
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    const Bytes o = I32(offset);
    body.insert(body.end(), o.begin(), o.end());
  }
  body.push_back(0);
  const int32_t stringTable = 12 + static_cast<int32_t>(body.size());
  for (const std::string& s : strings) {
    body.insert(body.end(), s.begin(), s.end());
    body.push_back(0);
  }
  body.push_back(0);
  return Cat({I32(labelTable), I32(stringTable), I32(0), body});
}

inline std::string Sjis(const std::string& utf8) { return sjis::FromUtf8(utf8); }

// The picture folder as the tests want it.
class TestServices : public ScriptServices {
 public:
  int ImageExists(const char* name) override { return existing.count(name) ? 1 : 0; }
  int ListCgFolder(std::vector<plat::FolderEntry>* entries) override {
    if (!cgFolder) return 0;
    *entries = cgEntries;
    return 1;
  }
  int IsSystemPart(const char* name) override { return systemParts.count(name) ? 1 : 0; }

  std::set<std::string> existing;
  bool cgFolder = true;
  std::vector<plat::FolderEntry> cgEntries;
  std::set<std::string> systemParts;
};

class CompilerTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    engine_->services = &services_;
  }

  // Loads the source (UTF-8, converted) into the lexer.
  void Source(const std::string& utf8) {
    const std::string text = Sjis(utf8);
    engine_->lexer.SetDefaultDelimiters();
    engine_->lexer.LoadFromMemory(text.data(), static_cast<int>(text.size()));
  }
  // Compiles the source through the engine's own entry.
  int Compile(const std::string& utf8) {
    Source(utf8);
    return engine_->CompileScenario();
  }
  // The plain content the compile left in the code stream.
  Bytes Plain() {
    const uint8_t* data = engine_->codeStream.GetData();
    return data ? Bytes(data, data + engine_->codeStream.GetPosition()) : Bytes();
  }
  // compile.log as UTF-8 ("" when there is none).
  std::string Log() { return Exists("compile.log") ? sjis::ToUtf8(ReadFile("compile.log")) : ""; }
  // The lines between the log's opening and closing lines.
  static std::string Framed(const std::string& lines, bool closed = true) {
    std::string log = "\r\n*** スクリプトコンパイル　エラー記録 開始 ***\r\n\r\n\r\n" + lines;
    if (closed) log += "\r\n\r\n*** スクリプトコンパイル　エラー記録 終了 ***\r\n";
    return log;
  }

  compiler_test::TestServices services_;
};

}  // namespace compiler_test
