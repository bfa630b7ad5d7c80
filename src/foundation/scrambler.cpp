#include "foundation/scrambler.h"

#include <cstring>

#include "foundation/memory_file.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kHeaderSize = ScrambleHeader::kSize;
constexpr uint32_t kKeySize = ScrambleHeader::kKeySize;

void PutMark(uint8_t* dst) {
  const uint32_t mark = ScrambleHeader::kMark;
  dst[0] = static_cast<uint8_t>(mark);
  dst[1] = static_cast<uint8_t>(mark >> 8);
  dst[2] = static_cast<uint8_t>(mark >> 16);
  dst[3] = static_cast<uint8_t>(mark >> 24);
}

// Both directions walk the same plain bytes, so one loop serves them: plain
// is where the plain data is (the input when encoding, the output when
// decoding), and it is always written or read before the key moves on.
void Transform(uint8_t key[kKeySize], const uint8_t* in, uint8_t* out, uint32_t n, bool encoding) {
  uint32_t i = 0;
  for (uint32_t j = 0; j < n; ++j) {
    out[j] = static_cast<uint8_t>(in[j] ^ key[i]);
    if (i == kKeySize - 1) {
      // j >= 15 here, so the block's 15th byte is j - 1.
      const uint8_t p = encoding ? in[j - 1] : out[j - 1];
      Scrambler::AdvanceKey(key, p);
      i = 0;
    } else {
      ++i;
    }
  }
}

}  // namespace

Scrambler::~Scrambler() = default;

uint32_t Scrambler::EncodedSize(uint32_t n) { return n > UINT32_MAX - kHeaderSize ? UINT32_MAX : n + kHeaderSize; }

uint32_t Scrambler::DecodedSize(uint32_t n) { return n < kHeaderSize ? 0 : n - kHeaderSize; }

bool Scrambler::HasHeader(const uint8_t* src, uint32_t n) {
  if (src == nullptr || n < kHeaderSize) return false;
  const uint32_t mark = static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
                        (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[3]) << 24);
  return mark == ScrambleHeader::kMark;
}

// Eight recipes. Every step is "target += operands" where the operands never
// include the target itself, so each step, and with it each recipe, can be
// undone for a known p. Over the eight recipes every key byte is a target.
void Scrambler::AdvanceKey(uint8_t key[ScrambleHeader::kKeySize], uint8_t p) {
  uint8_t* k = key;
  auto add = [](uint8_t& target, int sum) { target = static_cast<uint8_t>(target + sum); };
  switch (p & 7) {
    case 0:
      add(k[0], k[5] + p + 0x3B);
      add(k[7], k[0] + k[12]);
      add(k[10], k[7] + 0x91);
      add(k[13], k[10] + k[2]);
      break;
    case 1:
      add(k[1], k[9] + p + 0xC4);
      add(k[4], k[1] + k[14]);
      add(k[8], k[4] + 0x27);
      add(k[15], k[8] + k[3]);
      add(k[6], k[15] + 0x5D);
      break;
    case 2:
      add(k[2], k[11] + p + 0x6A);
      add(k[9], k[2] + k[6]);
      add(k[14], k[9] + 0xE3);
      add(k[3], k[14] + k[0]);
      break;
    case 3:
      add(k[3], k[13] + p + 0x19);
      add(k[11], k[3] + k[8]);
      add(k[5], k[11] + 0xA7);
      add(k[12], k[5] + k[1]);
      add(k[0], k[12] + 0x4E);
      break;
    case 4:
      add(k[4], k[7] + p + 0xF2);
      add(k[12], k[4] + k[10]);
      add(k[1], k[12] + 0x38);
      add(k[9], k[1] + k[15]);
      add(k[14], k[9] + k[5]);
      add(k[6], k[14] + 0x83);
      break;
    case 5:
      add(k[5], k[2] + p + 0x8D);
      add(k[13], k[5] + k[9]);
      add(k[8], k[13] + 0x16);
      add(k[2], k[8] + k[11]);
      break;
    case 6:
      add(k[6], k[1] + p + 0x57);
      add(k[15], k[6] + k[4]);
      add(k[11], k[15] + 0xB9);
      add(k[7], k[11] + k[13]);
      add(k[10], k[7] + 0x2C);
      break;
    default:  // 7
      add(k[7], k[3] + p + 0xDE);
      add(k[10], k[7] + k[14]);
      add(k[15], k[10] + 0x62);
      add(k[0], k[15] + k[6]);
      add(k[11], k[0] + k[8]);
      add(k[4], k[11] + 0x95);
      break;
  }
}

ResultCode Scrambler::EncodeWithKey(const uint8_t key[ScrambleHeader::kKeySize], const uint8_t* src, uint32_t n,
                                    uint8_t* dst, uint32_t dstCapacity, uint32_t* outLength) {
  if (key == nullptr || dst == nullptr || outLength == nullptr || (src == nullptr && n != 0)) {
    return ResultNullArgument;
  }
  if (n > UINT32_MAX - kHeaderSize) {
    *outLength = UINT32_MAX;
    return ResultBufferTooSmall;
  }
  *outLength = n + kHeaderSize;
  if (dstCapacity < n + kHeaderSize) return ResultBufferTooSmall;

  uint8_t k[kKeySize];
  std::memcpy(k, key, kKeySize);
  PutMark(dst);
  std::memcpy(dst + 4, k, kKeySize);
  if (n != 0) Transform(k, src, dst + kHeaderSize, n, true);
  return ResultOk;
}

ResultCode Scrambler::Encode(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t dstCapacity,
                             uint32_t* outLength) {
  uint8_t key[kKeySize];
  for (uint8_t& b : key) b = static_cast<uint8_t>(plat::Random());
  return EncodeWithKey(key, src, n, dst, dstCapacity, outLength);
}

ResultCode Scrambler::Decode(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t dstCapacity,
                             uint32_t* outLength) {
  if (src == nullptr || outLength == nullptr) return ResultNullArgument;
  *outLength = DecodedSize(n);
  if (dst == nullptr && *outLength != 0) return ResultNullArgument;
  if (n < kHeaderSize || dstCapacity < *outLength) return ResultBufferTooSmall;
  if (!HasHeader(src, n)) return ResultBadHeader;

  uint8_t k[kKeySize];
  std::memcpy(k, src + 4, kKeySize);
  if (*outLength != 0) Transform(k, src + kHeaderSize, dst, *outLength, false);
  return ResultOk;
}

ResultCode StreamScrambler::EncodeStream(MemoryFile* src, MemoryFile* dst) {
  if (src == nullptr || dst == nullptr) return ResultNullArgument;
  if (src == dst) return ResultBadArgument;
  const uint32_t n = static_cast<uint32_t>(src->GetSize());
  const uint32_t encoded = EncodedSize(n);
  if (encoded > static_cast<uint32_t>(MemoryFile::kNoLimit)) return ResultBufferTooSmall;
  const ResultCode allocated = dst->Allocate(static_cast<int>(encoded));
  if (allocated != ResultOk) return allocated;
  if (dst->GetData() == nullptr || static_cast<uint32_t>(dst->GetSize()) != encoded) return ResultOutOfMemory;

  uint32_t length = 0;
  const ResultCode result = Encode(src->GetData(), n, dst->GetData(), encoded, &length);
  // The seek clamps to the size and says so; the cursor at the end is the point.
  dst->Seek(static_cast<int>(length));
  return result;
}

ResultCode StreamScrambler::DecodeStream(MemoryFile* src, MemoryFile* dst) {
  if (src == nullptr || dst == nullptr) return ResultNullArgument;
  if (src == dst) return ResultBadArgument;
  const uint8_t* data = src->GetData();
  const uint32_t n = data == nullptr ? 0 : static_cast<uint32_t>(src->GetSize());
  // A loader copies from dst whatever happens, so refuse before allocating:
  // a short or foreign file must not cost a buffer, let alone a large one.
  if (n < kHeaderSize) {
    dst->Free();
    return ResultBufferTooSmall;
  }
  if (!HasHeader(data, n)) {
    dst->Free();
    return ResultBadHeader;
  }
  const uint32_t plain = DecodedSize(n);
  if (plain == 0) {
    dst->Free();
    return ResultOk;
  }
  const ResultCode allocated = dst->Allocate(static_cast<int>(plain));
  if (allocated != ResultOk || dst->GetData() == nullptr || static_cast<uint32_t>(dst->GetSize()) != plain) {
    dst->Free();
    return allocated != ResultOk ? allocated : ResultOutOfMemory;
  }
  uint32_t length = 0;
  const ResultCode result = Decode(data, n, dst->GetData(), plain, &length);
  if (result != ResultOk) {
    dst->Free();
    return result;
  }
  // Like the encoder: the cursor ends behind the data (the seek clamps and says so).
  dst->Seek(static_cast<int>(length));
  return ResultOk;
}
