// LogFile: appends lines to a named file (the compile log, the alias list,
// the font listing). Every write opens the file, appends and closes it, so
// the log is whole after each line even if the program ends abruptly, and
// other programs can read it while the engine runs. Lines end in CR LF and
// the text goes out byte for byte (Shift-JIS, no prefix, no conversion).
// The log only ever appends; a user that wants a fresh log deletes it first.
#pragma once

#include <memory>

#include "foundation/file.h"

class LogFile : public File {
 public:
  LogFile() = default;
  ~LogFile() override;

  // The enabled flag is for the users to consult; writing ignores it.
  virtual void Disable();
  virtual void Enable();
  // Keeps a copy of path. ResultNullArgument for null, ResultOutOfMemory
  // when the copy fails (the path is then unset).
  virtual ResultCode SetName(const char* path);
  // The text, then max(newlines, 1) CR LF pairs, at the end of the file; a
  // missing file is created. ResultNullArgument for null text;
  // ResultBadArgument for an empty text, refused before the file is touched
  // (no line end either); ResultOpenFailed without a path or when the file
  // cannot be opened; ResultIoFailed when a write fails or falls short. The
  // file is closed again in every case.
  virtual ResultCode WriteLine(const char* text, int newlines);
  // max(n, 1) CR LF pairs, with the same rules.
  virtual ResultCode WriteNewlines(int n);

  bool IsEnabled() const { return enabled_ != 0; }
  const char* GetName() const { return path_.get(); }

 private:
  ResultCode Append(const char* text, int length, int newlines);

  std::unique_ptr<char[]> path_;
  int enabled_ = 0;
};
