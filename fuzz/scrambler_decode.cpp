// Decodes the input as a scrambled file, the way the loaders of the save
// file, the system data and the compiled scripts do. Whatever the bytes, the
// decoder must refuse or decode without leaving its buffers, and whatever it
// accepts must scramble back, under the header's own key, to exactly the
// input: the decoder and the encoder can never drift apart.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/memory_file.h"
#include "foundation/scrambler.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  // Exactly sized heap copies, so a read or write one byte out of place is
  // outside its block.
  std::unique_ptr<uint8_t[]> input(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(input.get(), data, size);

  Scrambler scrambler;
  const uint32_t plain = scrambler.DecodedSize(n);
  std::unique_ptr<uint8_t[]> out(new uint8_t[plain == 0 ? 1 : plain]);
  uint32_t length = 0;
  const ResultCode rc = scrambler.Decode(input.get(), n, out.get(), plain, &length);
  Check(rc == ResultOk || rc == ResultBadHeader || rc == ResultBufferTooSmall);
  Check(rc != ResultOk || (Scrambler::HasHeader(input.get(), n) && length == plain));

  if (rc == ResultOk) {
    std::unique_ptr<uint8_t[]> again(new uint8_t[size]);
    uint32_t againLength = 0;
    Check(Scrambler::EncodeWithKey(input.get() + 4, out.get(), plain, again.get(), n, &againLength) == ResultOk);
    Check(againLength == n && std::memcmp(again.get(), input.get(), size) == 0);
    // One byte short of the payload is refused, not overrun.
    if (plain > 0) Check(scrambler.Decode(input.get(), n, out.get(), plain - 1, &length) == ResultBufferTooSmall);
  }

  // The stream form gives the same answer and leaves no buffer on a refusal.
  MemoryFile src;
  MemoryFile dst;
  if (size != 0) {
    Check(src.Allocate(static_cast<int>(size)) == ResultOk);
    std::memcpy(src.GetData(), data, size);
  }
  dst.Allocate(16);
  StreamScrambler stream;
  const ResultCode streamRc = stream.DecodeStream(&src, &dst);
  Check(streamRc == rc);
  if (streamRc != ResultOk || plain == 0) {
    Check(dst.GetData() == nullptr && dst.GetSize() == 0);
  } else {
    Check(dst.GetSize() == static_cast<int>(plain) && std::memcmp(dst.GetData(), out.get(), plain) == 0);
  }

  // And the input as plain data makes the round trip.
  MemoryFile scrambled;
  MemoryFile back;
  Check(stream.EncodeStream(&src, &scrambled) == ResultOk);
  Check(scrambled.GetSize() == static_cast<int>(size + ScrambleHeader::kSize));
  Check(stream.DecodeStream(&scrambled, &back) == ResultOk);
  Check(back.GetSize() == static_cast<int>(size) && (size == 0 || std::memcmp(back.GetData(), data, size) == 0));
  return 0;
}
