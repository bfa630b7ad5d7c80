/*
 * Keeps aliases in fixed-width, NUL-padded fields and finds them by a linear scan that ignores
 * case. AddAlias appends through CopyAliasField, and AddAliasLogged wraps it to report a full
 * table or a cut text. The readers cap aliasCount at kMaxAliases and bound names by their field.
 */
#include "script/alias_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "script/compiler_texts.h"
#include "script/script_engine.h"
#include "script/script_texts.h"

int CopyAliasField(char* dst, int size, const char* src) {
  if (!dst || size <= 0) return 0;
  const char* text = src ? src : "";
  const size_t length = std::strlen(text);
  // For a 10-byte field room is 9: a 10-byte text ending in a double-byte character is kept to 8
  // bytes, since a cut at 9 would split it.
  const size_t room = static_cast<size_t>(size - 1);
  // Never half a double-byte character at the cut.
  const size_t kept = length <= room ? length : sjis::BoundaryAtOrBefore(text, length, room);
  std::memcpy(dst, text, kept);
  // kept is at most size - 1, so at least one NUL is written, and nothing of the field's former
  // content stays behind.
  std::memset(dst + kept, 0, static_cast<size_t>(size) - kept);
  return kept == length ? 1 : 0;
}

int ScriptEngine::AddAlias(const char* name, const char* replacement) {
  // Tested before aliasCount becomes an index; a full table is left as it was.
  if (aliasCount < 0 || aliasCount >= kMaxAliases) return AliasTableFull;
  AliasEntry& entry = aliases[aliasCount];
  const int nameWhole = CopyAliasField(entry.name, AliasEntry::kNameSize, name);
  const int replacementWhole = CopyAliasField(entry.replacement, AliasEntry::kReplacementSize, replacement);
  // A cut alias still counts as added, under its shortened name.
  ++aliasCount;
  return (nameWhole && replacementWhole) ? AliasAdded : AliasAddedCut;
}

int ScriptEngine::AddAliasLogged(const char* name, const char* replacement) {
  const int result = AddAlias(name, replacement);
  if (result == AliasAdded) return result;
  // The name goes into the line cut to its field, so a hostile record
  // cannot make the line itself unbounded.
  char shownName[AliasEntry::kNameSize];
  char shownReplacement[AliasEntry::kReplacementSize];
  CopyAliasField(shownName, sizeof shownName, name);
  CopyAliasField(shownReplacement, sizeof shownReplacement, replacement);
  // The longer message takes at most 107 characters with both fields full, so it fits whole.
  char line[160];
  if (result == AliasTableFull) {
    std::snprintf(line, sizeof line, "alias: table full (%d entries); \"%s\" not added", kMaxAliases, shownName);
  } else {
    std::snprintf(line, sizeof line, "alias: \"%s\" -> \"%s\" cut to fit (names 39 bytes, replacements 9)",
                  shownName, shownReplacement);
  }
  LogLine(line);
  return result;
}

// A token without an alias comes back as the same pointer, null included. The first match wins, so
// an earlier duplicate hides a later one, and the replacement is not looked up again.
const char* ScriptEngine::ResolveAlias(const char* token) const {
  if (!token) return token;
  const int count = aliasCount < kMaxAliases ? aliasCount : kMaxAliases;
  for (int i = 0; i < count; ++i) {
    // The entries may come straight from a record on disk: bound the name
    // by its field rather than trust its terminator.
    const std::string_view name(aliases[i].name, strnlen(aliases[i].name, AliasEntry::kNameSize));
    if (sjis::CompareNoCase(name, token) == 0) return aliases[i].replacement;
  }
  return token;
}

std::vector<std::string> AliasDuplicateWarnings(const ScriptEngine& engine, const char* name,
                                                const char* replacement) {
  namespace ct = compiler_texts;
  std::vector<std::string> lines;
  const int count = engine.aliasCount < kMaxAliases ? engine.aliasCount : kMaxAliases;
  // Stops before the last entry, which is the alias just added and would match itself: with 3
  // entries, only 0 and 1 are compared. Call this after AddAlias.
  for (int i = 0; i + 1 < count; ++i) {
    const AliasEntry& entry = engine.aliases[i];
    const std::string_view entryName(entry.name, strnlen(entry.name, AliasEntry::kNameSize));
    const std::string_view entryReplacement(entry.replacement,
                                            strnlen(entry.replacement, AliasEntry::kReplacementSize));
    if (sjis::CompareNoCase(entryReplacement, replacement) == 0) {
      lines.push_back(std::string(ct::kAliasSameReplacementOpen) + replacement +
                      ct::kAliasSameReplacementClose);
    }
    if (sjis::CompareNoCase(entryName, name) == 0) {
      lines.push_back(std::string(ct::kAliasSameNameOpen) + name + ct::kAliasSameNameClose);
    }
  }
  return lines;
}

void ScriptEngine::WriteAliasLog() {
  compileLog.SetName("alias_name.log");
  compileLog.WriteNewlines(1);
  compileLog.WriteLine(script_texts::kAliasListHeading, 1);
  compileLog.WriteNewlines(2);
  const int count = aliasCount < kMaxAliases ? aliasCount : kMaxAliases;
  for (int i = 0; i < count; ++i) {
    char name[AliasEntry::kNameSize];
    // The temporary string gives CopyAliasField a terminated source even when the name fills its
    // field, and it lives until the call ends.
    CopyAliasField(name, sizeof name, std::string(aliases[i].name, strnlen(aliases[i].name, sizeof name)).c_str());
    // WriteLine refuses an empty text; an empty name still gets its line.
    compileLog.WriteLine(name[0] ? name : " ", 1);
  }
}
