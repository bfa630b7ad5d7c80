#include "foundation/log_file.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// Line ends go out in chunks of this many pairs, so a large count needs no
// buffer of its size.
constexpr int kPairsPerWrite = 32;
constexpr char kLineEnds[] =
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
static_assert(sizeof(kLineEnds) == kPairsPerWrite * 2 + 1);

}  // namespace

LogFile::~LogFile() = default;

void LogFile::Disable() { enabled_ = 0; }

void LogFile::Enable() { enabled_ = 1; }

ResultCode LogFile::SetName(const char* path) {
  if (path == nullptr) return ResultNullArgument;
  path_.reset();
  const size_t length = std::strlen(path);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (!copy) return ResultOutOfMemory;
  std::memcpy(copy.get(), path, length + 1);
  path_ = std::move(copy);
  return ResultOk;
}

ResultCode LogFile::WriteLine(const char* text, int newlines) {
  if (text == nullptr) return ResultNullArgument;
  const size_t length = std::strlen(text);
  // A zero-length write is refused by the file anyway; refusing here keeps
  // the file from being created or touched for nothing.
  if (length == 0) return ResultBadArgument;
  if (length > static_cast<size_t>(INT_MAX)) return ResultBadArgument;
  return Append(text, static_cast<int>(length), newlines);
}

ResultCode LogFile::WriteNewlines(int n) { return Append(nullptr, 0, n); }

ResultCode LogFile::Append(const char* text, int length, int newlines) {
  if (!path_) return ResultOpenFailed;
  const ResultCode opened = OpenReadWrite(path_.get());
  if (opened != ResultOk) return opened;

  ResultCode result = SeekEnd();
  auto put = [this, &result](const void* bytes, int count) {
    if (result != ResultOk) return;
    result = Write(bytes, count);
    if (result == ResultOk && LastTransferred() != count) result = ResultIoFailed;
  };
  if (length > 0) put(text, length);
  for (int left = newlines < 1 ? 1 : newlines; left > 0 && result == ResultOk; left -= kPairsPerWrite) {
    put(kLineEnds, 2 * (left < kPairsPerWrite ? left : kPairsPerWrite));
  }
  const ResultCode closed = File::Close();
  return result != ResultOk ? result : closed;
}
