// Shared pieces of the script tests: a small assembler for hand-built
// programs (code, labels, texts, finished by the engine's own table writer),
// the scrambled form of a content, and a fixture with a headless platform
// and a temporary install folder that is also the working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "foundation/memory_file.h"
#include "foundation/scrambler.h"
#include "platform/headless/headless_platform.h"
#include "script/opcodes.h"
#include "script/scenario_file.h"
#include "script/script_engine.h"
#include "support/temp_dir.h"

namespace script_test {

// Code is written from offset 12 on; Content() adds the tables and header.
class Program {
 public:
  int32_t Here() const { return kScenarioCodeStart + static_cast<int32_t>(code.size()); }
  Program& Op(uint8_t op) { return U8(op); }
  Program& U8(uint32_t v) {
    code.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Program& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Program& I32(int64_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return U16(u).U16(u >> 16);
  }
  // A text reference to a new (or existing) entry of the string table.
  Program& Text(const std::string& text) { return I32(TextIndex(text)); }
  int32_t TextIndex(const std::string& text) {
    for (size_t i = 0; i < strings.size(); ++i)
      if (strings[i] == text) return static_cast<int32_t>(i);
    strings.push_back(text);
    return static_cast<int32_t>(strings.size() - 1);
  }
  Program& Label(const std::string& name) {
    labels.push_back(name);
    labelOffsets.push_back(Here());
    return *this;
  }

  std::vector<uint8_t> Content() const {
    BinaryBuffer buffer;
    buffer.Allocate(static_cast<int>(code.size()) + 64 + TablesSize());
    buffer.Seek(kScenarioCodeStart);
    if (!code.empty()) buffer.PutBytes(code.data(), static_cast<uint32_t>(code.size()));
    std::vector<const char*> names, texts;
    for (const auto& l : labels) names.push_back(l.c_str());
    for (const auto& s : strings) texts.push_back(s.c_str());
    const int length = FinishScenarioContent(&buffer, names.data(), labelOffsets.data(),
                                             static_cast<int>(names.size()), texts.data(),
                                             static_cast<int>(texts.size()));
    EXPECT_GT(length, 0);
    if (length <= 0) return {};
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + length);
  }

  std::vector<uint8_t> code;
  std::vector<std::string> labels;
  std::vector<int32_t> labelOffsets;
  std::vector<std::string> strings;

 private:
  int TablesSize() const {
    int n = 0;
    for (const auto& l : labels) n += static_cast<int>(l.size()) + 5;
    for (const auto& s : strings) n += static_cast<int>(s.size()) + 1;
    return n;
  }
};

inline std::vector<uint8_t> Scramble(const std::vector<uint8_t>& plain) {
  MemoryFile src, dst;
  if (!plain.empty()) {
    src.Allocate(static_cast<int>(plain.size()));
    std::copy(plain.begin(), plain.end(), src.GetData());
  }
  StreamScrambler scrambler;
  EXPECT_EQ(scrambler.EncodeStream(&src, &dst), ResultOk);
  return std::vector<uint8_t>(dst.GetData(), dst.GetData() + dst.GetSize());
}

inline int32_t I32At(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<int32_t>(v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24));
}
inline void PutI32At(std::vector<uint8_t>* v, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A headless platform, the global application pointed at a temporary
// install folder (also the working folder), and a fresh engine per test.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = std::make_unique<plat::HeadlessPlatform>();
    platform_ = p.get();
    plat::Install(std::move(p));
    savedCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    gApplication.installFolder.Assign((dir_.path() + "/").c_str());
    gApplication.currentScreen = ScreenGame;
    engine_ = std::make_unique<ScriptEngine>();
  }
  void TearDown() override {
    engine_.reset();
    gApplication.installFolder.Assign("");
    gApplication.currentScreen = ScreenLogo;
    std::filesystem::current_path(savedCwd_);
    plat::Uninstall();
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_.File(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_.File(name)); }
  // The program as vn_sce.dat in the install folder, and loaded at level 0.
  int Load(const Program& program, int level = 0) {
    WriteFile("vn_sce.dat", Scramble(program.Content()));
    return engine_->LoadScenario("vn_sce", level);
  }
  int32_t Cursor() { return engine_->codeStream.GetPosition(); }

  brisel_test::TempDir dir_;
  std::filesystem::path savedCwd_;
  plat::HeadlessPlatform* platform_ = nullptr;
  std::unique_ptr<ScriptEngine> engine_;
};

}  // namespace script_test
