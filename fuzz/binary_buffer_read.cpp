// Drives a BinaryBuffer the way a reader of save data or byte code does,
// with the reads chosen by the input: the first byte says how many
// operations follow, the next bytes are the operations, and the rest is the
// buffer. Whatever the sequence, nothing may be read outside the buffer, the
// cursor stays within it, and a read that does not fit moves nothing and
// raises the error flag.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/memory_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A fixed-width Get: either it fits and moves the cursor by its width, or
// it moves nothing, yields 0 and sets the flag.
template <typename Get>
void FixedRead(BinaryBuffer& b, int width, Get get) {
  const int before = b.GetPosition();
  const bool fits = b.Remaining() >= width;
  const bool zero = get() == 0;
  if (fits) {
    Check(b.GetPosition() == before + width);
  } else {
    Check(b.GetPosition() == before && zero && b.HasError());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  size_t ops = data[0] % 64;
  if (ops > size - 1) ops = size - 1;
  const uint8_t* op = data + 1;
  const uint8_t* content = op + ops;
  const size_t contentSize = size - 1 - ops;

  BinaryBuffer b;
  if (contentSize != 0) {
    Check(b.Allocate(static_cast<int>(contentSize)) == ResultOk);
    std::memcpy(b.GetData(), content, contentSize);
  }

  for (size_t i = 0; i < ops; ++i) {
    const uint8_t code = op[i];
    const int arg = code >> 4;  // 0..15, the width or the limit of the read
    switch (code & 0x0F) {
      case 0: FixedRead(b, 1, [&] { return b.GetI8(); }); break;
      case 1: FixedRead(b, 1, [&] { return b.GetU8(); }); break;
      case 2: FixedRead(b, 2, [&] { return b.GetI16(); }); break;
      case 3: FixedRead(b, 2, [&] { return b.GetU16(); }); break;
      case 4: FixedRead(b, 4, [&] { return b.GetI32(); }); break;
      case 5: FixedRead(b, 4, [&] { return b.GetU32(); }); break;
      case 6: {
        const int before = b.GetPosition();
        const float f = b.GetF32();
        if (b.GetPosition() == before) Check(f == 0.0f);
        break;
      }
      case 7: {
        const int before = b.GetPosition();
        const double d = b.GetF64();
        if (b.GetPosition() == before) Check(d == 0.0);
        break;
      }
      case 8: {
        // Exactly max + 1 bytes, as the reader promises to need.
        std::unique_ptr<char[]> dst(new char[static_cast<size_t>(arg) + 1]);
        const int copied = b.GetString(dst.get(), arg);
        Check(copied >= 0 && copied <= arg);
        Check(std::strlen(dst.get()) == static_cast<size_t>(copied));
        break;
      }
      case 9: {
        std::unique_ptr<uint8_t[]> dst(new uint8_t[static_cast<size_t>(arg) + 1]);
        const int before = b.Remaining();
        const int moved = b.GetBytes(dst.get(), static_cast<uint32_t>(arg));
        Check(moved == (before >= arg ? arg : 0));
        break;
      }
      case 10: {
        std::unique_ptr<uint8_t[]> dst(new uint8_t[static_cast<size_t>(arg) + 1]);
        int moved = -1;
        const int before = b.Remaining();
        const ResultCode rc = b.ReadBytes(dst.get(), static_cast<uint32_t>(arg) + 1, &moved);
        if (rc == ResultOk) Check(moved >= 0 && moved <= arg + 1 && moved <= before);
        break;
      }
      case 11: b.Seek(arg * static_cast<int>(contentSize) / 15); break;
      case 12: b.SeekRelative(arg - 8); break;
      case 13: b.SeekEnd(); break;
      case 14: b.ClearError(); break;
      default: {
        // A seek target the input spells out, however far out it points.
        int target = 0;
        std::memcpy(&target, content + (contentSize >= 4 ? (i % (contentSize - 3)) : 0),
                    contentSize >= 4 ? 4 : 0);
        b.Seek(target);
        break;
      }
    }
    Check(b.GetPosition() >= 0 && b.GetPosition() <= b.GetSize());
    Check(b.Remaining() == b.GetSize() - b.GetPosition());
  }
  return 0;
}
