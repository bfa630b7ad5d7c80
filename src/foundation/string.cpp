#include "foundation/string.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/sjis.h"

constinit int String::defaultInitialSize_ = 16;
constinit int String::defaultGrowStep_ = 16;
constinit String::Allocator String::allocator_ = nullptr;

namespace {

// A text the string can hold: its length and the NUL must fit in an int.
bool FitsLength(size_t length) { return length < static_cast<size_t>(INT_MAX); }

}  // namespace

char* String::Allocate(size_t n) {
  return static_cast<char*>(allocator_ ? allocator_(n) : std::malloc(n));
}

void String::SetAllocatorForTesting(Allocator alloc) { allocator_ = alloc; }

int String::GetDefaultInitialSize() { return defaultInitialSize_; }
int String::GetDefaultGrowStep() { return defaultGrowStep_; }

bool String::PointsIntoBuffer(const char* p) const {
  if (!buffer_ || !p) return false;
  // std::less gives a total order even for pointers into different objects.
  const std::less<const char*> before;
  return !before(p, buffer_) && before(p, buffer_ + capacity_);
}

String::String() {
  const int size = defaultInitialSize_;
  buffer_ = Allocate(static_cast<size_t>(size));
  if (buffer_) {
    buffer_[0] = '\0';
    capacity_ = size;
  }
}

String::String(int capacity) {
  // A negative request is read as "no particular size", like 0.
  if (capacity > 0) {
    SetCapacity(capacity);
  } else {
    Reserve(0);
  }
}

String::String(const char* text, int minimumCapacity) {
  if (!text) return;
  const size_t length = std::strlen(text);
  if (!FitsLength(length)) return;
  const int len = static_cast<int>(length);
  if (minimumCapacity > 0) {
    const int64_t wanted = int64_t{minimumCapacity > len ? minimumCapacity : len} + 1;
    if (wanted > INT_MAX) return;
    SetCapacity(static_cast<int>(wanted));
  } else {
    Reserve(len + 1);
  }
  if (!buffer_ || capacity_ <= len) return;
  std::memcpy(buffer_, text, length + 1);
  length_ = len;
}

String::String(const String& other) : String(other.buffer_, 0) {}

String::String(String&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

String& String::operator=(const String& other) {
  if (this != &other) AssignString(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    std::free(buffer_);
    buffer_ = other.buffer_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

String::~String() { std::free(buffer_); }

int String::GetLength() const { return length_; }
int String::GetCapacity() const { return capacity_; }
const char* String::GetText() const { return buffer_; }
const char* String::TextOrEmpty() const { return buffer_ ? buffer_ : ""; }

char String::At(int pos) const {
  if (!buffer_ || pos < 0 || pos >= length_) return '\0';
  return buffer_[pos];
}

int String::FindString(const String& other, int pos) const { return FindText(other.GetText(), pos); }

int String::FindText(const char* needle, int pos) const {
  if (!buffer_ || !needle || pos < 0 || pos >= capacity_ || pos >= length_) return -1;
  const size_t needleLength = std::strlen(needle);
  if (needleLength == 0 || needleLength > static_cast<size_t>(length_ - pos)) return -1;
  const int last = length_ - static_cast<int>(needleLength);
  for (int i = pos; i <= last; ++i) {
    if (std::memcmp(buffer_ + i, needle, needleLength) == 0) return i;
  }
  return -1;
}

int String::FindChar(char ch, int pos) const {
  if (!buffer_ || pos < 0 || pos >= capacity_) return -1;
  for (int i = pos; i < length_; ++i) {
    if (buffer_[i] == ch) return i;
  }
  return -1;
}

int String::CompareNoCaseString(const String& other) const { return CompareNoCase(other.GetText()); }

int String::CompareNoCase(const char* other) const {
  return sjis::CompareNoCase(std::string_view(TextOrEmpty()), std::string_view(other ? other : ""));
}

void String::Fill(char ch) {
  if (!buffer_) return;
  std::memset(buffer_, ch, static_cast<size_t>(capacity_ - 1));
  buffer_[capacity_ - 1] = '\0';
}

int String::SplitsCharAt(int pos) const {
  // Cuts at or past the end never split: a lead byte there stands alone.
  if (!buffer_ || pos <= 0 || pos >= length_) return 0;
  return sjis::SplitsChar(buffer_, static_cast<size_t>(length_), static_cast<size_t>(pos)) ? 1 : 0;
}

void String::Truncate(int pos) {
  if (!buffer_ || pos < 0 || pos >= length_) return;
  if (SplitsCharAt(pos)) --pos;
  buffer_[pos] = '\0';
  length_ = pos;
}

void String::KeepRight(int n) {
  if (!buffer_ || n < 0 || n >= length_) return;
  int start = length_ - n;
  if (SplitsCharAt(start)) {
    ++start;
    --n;
  }
  std::memmove(buffer_, buffer_ + start, static_cast<size_t>(n));
  buffer_[n] = '\0';
  length_ = n;
}

void String::Mid(int start, int count) {
  if (count <= 0) return;
  if (start < 0) {
    count += start;  // opposite signs: cannot overflow
    if (count <= 0) return;
    start = 0;
  }
  if (int64_t{start} + count >= length_) {
    // A start at the end keeps nothing; one beyond it asks KeepRight for a
    // negative count, which it ignores.
    KeepRight(length_ - start);
  } else {
    Truncate(start + count);
    KeepRight(count);
  }
}

void String::Reserve(int n) {
  const int64_t initial = defaultInitialSize_;
  const int64_t step = defaultGrowStep_;
  // Integer division truncates toward zero, which the growth table relies on.
  int64_t target = initial + step * ((int64_t{n} - initial) / step + 1);
  // Too big for an int is treated like an allocation that failed.
  if (target > INT_MAX) return;
  if (target < 0) target = 0;
  SetCapacity(static_cast<int>(target));
}

void String::SetCapacity(int n) {
  if (buffer_ && length_ >= n) n = length_ + 1;
  if (n == capacity_) return;
  // Only a string without buffer gets here with n <= 0: it stays without one.
  if (n <= 0) return;
  char* fresh = Allocate(static_cast<size_t>(n));
  if (!fresh) return;  // the old text stays
  if (buffer_) {
    std::memcpy(fresh, buffer_, static_cast<size_t>(length_));
    std::free(buffer_);
  }
  fresh[length_] = '\0';
  buffer_ = fresh;
  capacity_ = n;
}

void String::SetDefaultInitialSize(int n) {
  if (n > 0) defaultInitialSize_ = n;
}

void String::SetDefaultGrowStep(int n) {
  if (n > 0) defaultGrowStep_ = n;
}

String& String::Assign(const char* text) {
  if (!text) return *this;
  const size_t length = std::strlen(text);
  if (!FitsLength(length)) return *this;
  const int len = static_cast<int>(length);
  if (len >= capacity_) {
    if (PointsIntoBuffer(text)) {
      // Growing frees the buffer the text lives in: work from a copy.
      char* copy = Allocate(length + 1);
      if (!copy) return *this;
      std::memcpy(copy, text, length + 1);
      Assign(copy);
      std::free(copy);
      return *this;
    }
    Reserve(len + 1);
  }
  // Reserve may have failed and left the old, too small buffer.
  if (!buffer_ || capacity_ <= len) return *this;
  std::memmove(buffer_, text, length);
  buffer_[len] = '\0';
  length_ = len;
  return *this;
}

String& String::AssignString(const String& other) {
  if (other.GetText()) Assign(other.GetText());
  return *this;
}

String& String::Append(const char* text) {
  if (!text) return *this;
  // Measured before anything moves: text may be this string's own buffer,
  // whose NUL the copy below overwrites.
  const size_t length = std::strlen(text);
  const size_t total = static_cast<size_t>(length_) + length;
  if (!FitsLength(total)) return *this;
  const int newLength = static_cast<int>(total);
  if (newLength >= capacity_) {
    if (PointsIntoBuffer(text)) {
      char* copy = Allocate(length + 1);
      if (!copy) return *this;
      std::memcpy(copy, text, length + 1);
      Append(copy);
      std::free(copy);
      return *this;
    }
    Reserve(newLength + 1);
  }
  if (!buffer_ || capacity_ <= newLength) return *this;
  std::memmove(buffer_ + length_, text, length);
  buffer_[newLength] = '\0';
  length_ = newLength;
  return *this;
}

String& String::AppendString(const String& other) {
  if (other.GetText()) Append(other.GetText());
  return *this;
}
