// Stands in for the scenario compiler until its own file
// (scenario_compiler.cpp, which defines ScriptEngine::CompileScenario) lands;
// delete this file then. It compiles nothing and reports failure, so the
// compiling debug levels end the program as a failed compile does.
#include "script/script_engine.h"

int ScriptEngine::CompileScenario() { return 0; }
