// The engine's one text type: an owned, NUL-terminated Shift-JIS buffer with
// its length and capacity. Cuts (Truncate, KeepRight, Mid) never leave half of
// a double-byte character behind. Growth follows two process-wide numbers, the
// initial size and the growth step.
//
// Nothing here throws or reports an error: a failed allocation leaves the
// string as it was (or, when it had no buffer yet, without one), and every
// operation on a string without buffer does nothing or returns its "none"
// value (0, -1, null).
#pragma once

#include <cstddef>

class String {
 public:
  String();
  explicit String(int capacity);
  String(const char* text, int minimumCapacity);
  // A copy is sized like String(text, 0). Copy assignment is AssignString:
  // assigning a string without buffer leaves this one as it is. A moved-from
  // string has no buffer.
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;

  virtual ~String();

  virtual int GetLength() const;
  virtual int GetCapacity() const;
  // The buffer itself: null when the string has none (see TextOrEmpty).
  virtual const char* GetText() const;
  virtual int FindString(const String& other, int pos) const;
  virtual int FindText(const char* needle, int pos) const;
  virtual int FindChar(char ch, int pos) const;
  // ASCII-only case folding; trail bytes compare as they are. A string
  // without buffer and a null argument both count as the empty text.
  virtual int CompareNoCaseString(const String& other) const;
  virtual int CompareNoCase(const char* other) const;
  // Fills the whole capacity (the last byte becomes NUL) but leaves the
  // recorded length alone, so GetText and GetLength disagree until the next
  // cut or assignment.
  virtual void Fill(char ch);
  virtual void Truncate(int pos);
  virtual void KeepRight(int n);
  virtual void Mid(int start, int count);
  virtual void Reserve(int n);
  virtual void SetCapacity(int n);
  // Process-wide, whatever object they are called on; values <= 0 are ignored.
  virtual void SetDefaultInitialSize(int n);
  virtual void SetDefaultGrowStep(int n);

  // 1 when a cut before byte pos would fall inside a double-byte character.
  int SplitsCharAt(int pos) const;
  char At(int pos) const;
  String& Assign(const char* text);
  String& AssignString(const String& other);
  String& Append(const char* text);
  String& AppendString(const String& other);

  // GetText, but "" instead of null, for callers that need a C string.
  const char* TextOrEmpty() const;

  static int GetDefaultInitialSize();
  static int GetDefaultGrowStep();

  // Test hook: every later buffer allocation goes through alloc (null puts
  // malloc back). Buffers are always released with free, so alloc must hand
  // out malloc-compatible memory or null to simulate an exhausted heap.
  using Allocator = void* (*)(size_t);
  static void SetAllocatorForTesting(Allocator alloc);

 private:
  char* buffer_ = nullptr;
  int length_ = 0;
  int capacity_ = 0;

  // Constant-initialised, so strings built by other files' global
  // constructors already see them.
  static int defaultInitialSize_;
  static int defaultGrowStep_;
  static Allocator allocator_;

  static char* Allocate(size_t n);
  bool PointsIntoBuffer(const char* p) const;
};
