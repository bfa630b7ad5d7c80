// Scrambler: the wrapping of the system data, the save file and the compiled
// scripts. A 20-byte ScrambleHeader (a mark and a random 16-byte key) goes in
// front; every data byte is XORed with the key, which moves on after each
// 16-byte block in a way that depends on the plain data. It hides the data
// from casual reading and from casual editing; it is not a cipher.
//
// The key-advance recipes are part of the file format: every saved game and
// every compiled script depends on them. Do not touch AdvanceKey; the golden
// vector in the tests is there to catch it.
#pragma once

#include <cstdint>

#include "foundation/result_code.h"

class MemoryFile;

// On disk, little-endian: u32 mark, then the key as it was before the first
// byte. The payload follows at byte 20 and is as long as the plain data.
struct ScrambleHeader {
  static constexpr uint32_t kMark = 0x01000000;  // bytes 00 00 00 01
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kKeySize = 16;

  uint32_t mark = kMark;
  uint8_t key[kKeySize] = {};
};
static_assert(sizeof(ScrambleHeader) == ScrambleHeader::kSize);

class Scrambler {
 public:
  virtual ~Scrambler();

  // Header and payload of n plain bytes into dst; the key is drawn from the
  // engine's generator. ResultNullArgument (3) for a null pointer (a null
  // src is allowed when n is 0); *outLength := n + 20, and
  // ResultBufferTooSmall (11) when dst cannot hold that (or it does not fit
  // in 32 bits).
  virtual ResultCode Encode(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t dstCapacity,
                            uint32_t* outLength);
  // The plain data of n scrambled bytes into dst. ResultNullArgument for a
  // null pointer (a null dst is allowed for an empty payload);
  // *outLength := n - 20 (0 when n < 20); ResultBufferTooSmall when n < 20
  // or dst cannot hold the payload; ResultBadHeader (10) for a wrong mark.
  // dst is untouched unless the result is 0. src and dst must not overlap.
  virtual ResultCode Decode(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t dstCapacity,
                            uint32_t* outLength);
  // n + 20, saturating at the u32 limit.
  virtual uint32_t EncodedSize(uint32_t n);
  // n - 20, and 0 for anything shorter than a header.
  virtual uint32_t DecodedSize(uint32_t n);

  // Encode with a given initial key instead of a random one, so tests can
  // pin the output byte for byte.
  static ResultCode EncodeWithKey(const uint8_t key[ScrambleHeader::kKeySize], const uint8_t* src, uint32_t n,
                                  uint8_t* dst, uint32_t dstCapacity, uint32_t* outLength);
  // True when n bytes are long enough for a header and start with the mark.
  static bool HasHeader(const uint8_t* src, uint32_t n);
  // Moves the key on after a block; p is the block's 15th plain byte and
  // p & 7 picks the recipe. For a fixed p every recipe is a bijection of the
  // key (each step adds into its target's old value), and p enters the first
  // step, so two different keys, or two different p of one recipe, never
  // lead to the same next key: a change, once made, is never undone.
  static void AdvanceKey(uint8_t key[ScrambleHeader::kKeySize], uint8_t p);
};

class StreamScrambler : public Scrambler {
 public:
  // dst := the scrambled form of src's whole buffer (a src without buffer
  // counts as empty), with dst's cursor at its end so SaveToFile(path, 0)
  // writes it all. ResultNullArgument for null, ResultBadArgument when src
  // and dst are one object, ResultOutOfMemory when dst's buffer cannot be
  // had; otherwise the encoder's result.
  virtual ResultCode EncodeStream(MemoryFile* src, MemoryFile* dst);
  // dst := the plain data of src's whole buffer, the cursor at its end as
  // after the encoder (readers seek to 0 first). The length and
  // the mark are checked before anything is allocated; on any failure dst is
  // left without buffer, so a caller that copies from it copies nothing. An
  // empty payload is valid: dst ends without buffer and the result is 0.
  virtual ResultCode DecodeStream(MemoryFile* src, MemoryFile* dst);
};
