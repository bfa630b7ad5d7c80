// The alias table's record. Aliases give script writers readable names for
// flags and string variables; the table itself lives in the script engine
// (ScriptEngine::aliases) and is filled by the definition data, the
// compiler's Alias statements and the run-time OpAlias.
#pragma once

#include <string>
#include <vector>

class ScriptEngine;

inline constexpr int kMaxAliases = 200;

// Results of ScriptEngine::AddAlias.
enum AliasAddResult : int {
  AliasTableFull = 0,
  AliasAdded = 1,
  AliasAddedCut = 2,  // name or replacement too long for its field, cut
};

// 50 bytes, as the definition data stores it. Fill entries through
// ScriptEngine::AddAlias or CopyAliasField, which always terminate both
// fields; lookups hand the replacement out as a C string.
struct AliasEntry {
  static constexpr int kNameSize = 40;         // 39 bytes and the NUL
  static constexpr int kReplacementSize = 10;  // 9 bytes and the NUL
  char name[kNameSize];
  char replacement[kReplacementSize];
};
static_assert(sizeof(AliasEntry) == 50);

// Copies at most size - 1 bytes of src into dst and terminates it, cutting
// before a double-byte character that would not fit whole. Returns 1 when
// src fitted, 0 when it was cut.
int CopyAliasField(char* dst, int size, const char* src);

// The compile log's warnings for the alias just added as the table's last
// entry: for each earlier entry, in table order, a line when its
// replacement is the same and then one when its name is the same, compared
// without regard to case. Both compilers' Alias statements log these.
std::vector<std::string> AliasDuplicateWarnings(const ScriptEngine& engine, const char* name,
                                                const char* replacement);
