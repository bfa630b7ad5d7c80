// The definition data. Until the definition compiler lands it stays empty,
// which is what a missing vn_define.dat gives: play goes on.
#pragma once

class DefineData {
 public:
  virtual ~DefineData() = default;
  int LoadDefine(const char* /*name*/, int /*debugLevel*/) { return 1; }
};

extern DefineData gDefineData;
