// The script engine: compiles or loads the scenario and runs it. Until the
// compiled scenario lands it has nothing to load: the compile-only debug
// levels (2 and 4) end the program as they will then, and the play levels go
// on with no scenario, so the screens run.
#pragma once

#include "platform/platform.h"

class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  int LoadScenario(const char* /*name*/, int debugLevel) { return (debugLevel == 2 || debugLevel == 4) ? 0 : 1; }
  void ReleaseTables() {}
  plat::WindowHandle scenarioWindow = plat::kNoWindow;
};

extern ScriptEngine gScriptEngine;
