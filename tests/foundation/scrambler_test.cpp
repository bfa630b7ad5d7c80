#include "foundation/scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "foundation/memory_file.h"
#include "platform/platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plain bytes that are not all alike, so a key that stopped moving or a
// byte that went astray shows.
Bytes Pattern(size_t n, uint32_t seed = 1) {
  Bytes out(n);
  uint32_t x = seed;
  for (uint8_t& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

Bytes Encode(const Bytes& plain, const uint8_t* key) {
  Bytes out(plain.size() + ScrambleHeader::kSize, 0xEE);
  uint32_t length = 0;
  EXPECT_EQ(Scrambler::EncodeWithKey(key, plain.data(), static_cast<uint32_t>(plain.size()), out.data(),
                                     static_cast<uint32_t>(out.size()), &length),
            ResultOk);
  EXPECT_EQ(length, out.size());
  return out;
}

Bytes Decode(const Bytes& scrambled) {
  Scrambler s;
  Bytes out(scrambled.size() - ScrambleHeader::kSize);
  uint32_t length = 0;
  EXPECT_EQ(s.Decode(scrambled.data(), static_cast<uint32_t>(scrambled.size()), out.data(),
                     static_cast<uint32_t>(out.size()), &length),
            ResultOk);
  EXPECT_EQ(length, out.size());
  return out;
}

constexpr uint8_t kGoldenKey[16] = {0x1D, 0x64, 0xAB, 0xF2, 0x39, 0x80, 0xC7, 0x0E,
                                    0x55, 0x9C, 0xE3, 0x2A, 0x71, 0xB8, 0xFF, 0x46};

// Nine blocks whose first eight have 15th bytes 0x48, 0x51, ... 0x87, that
// is p & 7 = 0, 1, ..., 7: every recipe runs once, in order, and block b + 1
// is scrambled with the key recipe b made.
Bytes GoldenPlain() {
  Bytes p(144);
  for (size_t j = 0; j < p.size(); ++j) p[j] = static_cast<uint8_t>(j * 29 + 7);
  for (int b = 0; b < 8; ++b) p[16 * b + 14] = static_cast<uint8_t>(0x48 + 9 * b);
  return p;
}

// Saved games and compiled scripts depend on these bytes. If this test
// fails, the key advance has changed and every existing file is lost.
const Bytes kGolden = {
    0x00, 0x00, 0x00, 0x01, 0x1D, 0x64, 0xAB, 0xF2, 0x39, 0x80, 0xC7, 0x0E, 0x55, 0x9C, 0xE3, 0x2A,
    0x71, 0xB8, 0xFF, 0x46,  // header: mark, key
    0x1A, 0x40, 0xEA, 0xAC, 0x42, 0x18, 0x72, 0xDC, 0xBA, 0x90, 0xCA, 0x6C, 0x12, 0x38, 0xB7, 0xFC,
    0xF7, 0x90, 0xBA, 0xDC, 0x72, 0xE8, 0x42, 0x3D, 0xEA, 0x40, 0xEA, 0x3C, 0x42, 0x26, 0xAE, 0xCC,
    0x87, 0xD1, 0x4A, 0x0C, 0x56, 0xB8, 0x70, 0xED, 0x46, 0x30, 0xDA, 0xCC, 0x72, 0x56, 0xA5, 0x5B,
    0x57, 0x81, 0x28, 0x80, 0xA6, 0x88, 0x00, 0xDD, 0x96, 0x26, 0x8A, 0x9C, 0xA2, 0x86, 0x5F, 0x2B,
    0x09, 0x71, 0x18, 0xDE, 0xF6, 0x82, 0xD0, 0x8D, 0xE6, 0x16, 0x7A, 0xB5, 0x43, 0xB6, 0x50, 0xFB,
    0x59, 0xBE, 0xC8, 0x2E, 0xC1, 0xF2, 0xE6, 0x7D, 0x36, 0xF9, 0x2A, 0x65, 0x4E, 0xE6, 0x0E, 0xCB,
    0xA9, 0x8E, 0xDA, 0x7E, 0x11, 0x8D, 0xB6, 0x2D, 0xE0, 0x09, 0x1A, 0x15, 0x7E, 0x30, 0x05, 0x9B,
    0xF9, 0x5E, 0x0A, 0x4E, 0x61, 0xBD, 0xE7, 0x2A, 0xB0, 0x59, 0x3E, 0x4F, 0x2E, 0x60, 0xFC, 0xA7,
    0x29, 0x2E, 0x3A, 0x9E, 0x8E, 0xED, 0xB7, 0x1F, 0x40, 0x69, 0x06, 0x50, 0xDE, 0x50, 0x66, 0xE4,
};

class ScramblerRandomTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetRandomSource({}); }
};

TEST_F(ScramblerRandomTest, GoldenVectorPinsTheFormat) {
  const Bytes plain = GoldenPlain();
  for (int b = 0; b < 8; ++b) ASSERT_EQ(plain[16 * b + 14] & 7, b);
  EXPECT_EQ(Encode(plain, kGoldenKey), kGolden);
  EXPECT_EQ(Decode(kGolden), plain);

  // The ordinary encoder takes its key from the engine's generator, the low
  // byte of each of 16 draws.
  int draw = 0;
  plat::SetRandomSource([&draw] { return 0x7F00 | kGoldenKey[draw++ % 16]; });
  Scrambler s;
  Bytes out(kGolden.size());
  uint32_t length = 0;
  ASSERT_EQ(s.Encode(plain.data(), 144, out.data(), static_cast<uint32_t>(out.size()), &length), ResultOk);
  EXPECT_EQ(draw, 16);
  EXPECT_EQ(out, kGolden);
}

// The promises the format rests on: for a fixed p no recipe forgets any key
// byte (moving one byte over all its values gives as many distinct keys),
// and within one recipe p itself always makes a difference.
TEST(ScramblerKeyAdvance, EveryRecipeIsABijectionThatDependsOnP) {
  const Bytes base = Pattern(16, 7);
  for (int recipe = 0; recipe < 8; ++recipe) {
    SCOPED_TRACE(recipe);
    for (int at = 0; at < 16; ++at) {
      std::set<Bytes> seen;
      for (int v = 0; v < 256; ++v) {
        Bytes k = base;
        k[at] = static_cast<uint8_t>(v);
        Scrambler::AdvanceKey(k.data(), static_cast<uint8_t>(recipe + 8 * at));
        seen.insert(k);
      }
      EXPECT_EQ(seen.size(), 256u) << "key byte " << at;
    }
    std::set<Bytes> byP;
    for (int p = recipe; p < 256; p += 8) {
      Bytes k = base;
      Scrambler::AdvanceKey(k.data(), static_cast<uint8_t>(p));
      byP.insert(k);
    }
    EXPECT_EQ(byP.size(), 32u);
  }
}

// A MemoryFile that counts its allocations, to show what a refused decode
// does not do.
class CountingFile : public MemoryFile {
 public:
  ResultCode Allocate(int size) override {
    if (size > 0) ++allocations;
    return MemoryFile::Allocate(size);
  }
  int allocations = 0;
};

void Fill(MemoryFile& m, const Bytes& bytes) {
  ASSERT_EQ(m.Allocate(static_cast<int>(bytes.size())), ResultOk);
  if (!bytes.empty()) std::memcpy(m.GetData(), bytes.data(), bytes.size());
}

Bytes Content(MemoryFile& m) {
  return m.GetData() == nullptr ? Bytes() : Bytes(m.GetData(), m.GetData() + m.GetSize());
}

TEST(StreamScrambler, RoundTripsAtBlockEdgesAndSaveFileSize) {
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 59424u}) {
    SCOPED_TRACE(n);
    const Bytes plain = Pattern(n, static_cast<uint32_t>(n));
    MemoryFile src, first, second, back;
    if (n > 0) Fill(src, plain);
    StreamScrambler s;
    ASSERT_EQ(s.EncodeStream(&src, &first), ResultOk);
    ASSERT_EQ(s.EncodeStream(&src, &second), ResultOk);
    ASSERT_EQ(first.GetSize(), static_cast<int>(n + 20));
    // The cursor behind the data, so SaveToFile(path, 0) saves it all.
    EXPECT_EQ(first.GetPosition(), first.GetSize());
    EXPECT_TRUE(Scrambler::HasHeader(first.GetData(), 20));
    // Fresh random keys: the files differ, the data does not.
    EXPECT_NE(Content(first), Content(second));

    for (MemoryFile* scrambled : {&first, &second}) {
      back.Allocate(3);  // whatever was there goes
      ASSERT_EQ(s.DecodeStream(scrambled, &back), ResultOk);
      EXPECT_EQ(Content(back), plain);
      EXPECT_EQ(back.GetSize(), static_cast<int>(n));
    }
    if (n == 0) {
      EXPECT_EQ(back.GetData(), nullptr);
    }
  }
}

// Which plain bytes come out different when one byte is flipped, for a
// flip in the plain data (encoding) and in the scrambled data (decoding).
TEST(Scrambler, OnlyAFifteenthByteCarriesIntoLaterBlocks) {
  constexpr int kBlocks = 10;
  const Bytes plain = Pattern(16 * kBlocks, 99);
  const Bytes scrambled = Encode(plain, kGoldenKey);
  struct Case {
    int block;
    int offset;  // within the block
    bool carries;
  };
  const Case cases[] = {
      {0, 14, true}, {4, 14, true}, {kBlocks - 1, 14, true},  // the 15th byte feeds the key
      {0, 0, false}, {4, 13, false}, {4, 15, false}, {kBlocks - 1, 15, false},
  };
  for (const Case& c : cases) {
    for (bool inScrambled : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "block " << c.block << " byte " << c.offset
                                        << (inScrambled ? " scrambled" : " plain"));
      const size_t at = static_cast<size_t>(16 * c.block + c.offset);
      Bytes changed;
      Bytes reference;
      if (inScrambled) {
        Bytes s = scrambled;
        s[20 + at] ^= 0x01;
        changed = Decode(s);
        reference = plain;
      } else {
        Bytes p = plain;
        p[at] ^= 0x01;
        changed = Encode(p, kGoldenKey);
        changed.erase(changed.begin(), changed.begin() + 20);
        reference.assign(scrambled.begin() + 20, scrambled.end());
      }
      for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < 16; ++i) {
          const size_t j = static_cast<size_t>(16 * b + i);
          if (j == at) {
            EXPECT_NE(changed[j], reference[j]) << "the flipped byte itself";
          } else if (b <= c.block || !c.carries) {
            EXPECT_EQ(changed[j], reference[j]) << "block " << b << " byte " << i;
          }
        }
        if (b > c.block && c.carries) {
          EXPECT_FALSE(std::equal(changed.begin() + 16 * b, changed.begin() + 16 * b + 16,
                                  reference.begin() + 16 * b))
              << "block " << b << " should differ";
        }
      }
    }
  }
}

TEST(Scrambler, RefusesWhatIsNoScrambledData) {
  Scrambler s;
  const Bytes good = Encode(Pattern(40), kGoldenKey);
  Bytes dst(64, 0xAA);
  uint32_t length = 7;

  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Bytes bad = good;
    bad[i] ^= 0x40;
    EXPECT_EQ(s.Decode(bad.data(), static_cast<uint32_t>(bad.size()), dst.data(), 64, &length), ResultBadHeader);
    EXPECT_EQ(dst, Bytes(64, 0xAA)) << "nothing written before the header check";
  }
  EXPECT_EQ(s.Decode(good.data(), 19, dst.data(), 64, &length), ResultBufferTooSmall);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(s.Decode(good.data(), 60, dst.data(), 39, &length), ResultBufferTooSmall);
  EXPECT_EQ(length, 40u);
  EXPECT_EQ(dst, Bytes(64, 0xAA));
  EXPECT_EQ(s.Decode(nullptr, 60, dst.data(), 64, &length), ResultNullArgument);
  EXPECT_EQ(s.Decode(good.data(), 60, nullptr, 64, &length), ResultNullArgument);
  EXPECT_EQ(s.Decode(good.data(), 60, dst.data(), 64, nullptr), ResultNullArgument);

  const Bytes plain = Pattern(40);
  EXPECT_EQ(s.Encode(plain.data(), 40, dst.data(), 59, &length), ResultBufferTooSmall);
  EXPECT_EQ(length, 60u);
  EXPECT_EQ(s.Encode(nullptr, 40, dst.data(), 64, &length), ResultNullArgument);
  EXPECT_EQ(s.Encode(plain.data(), 40, nullptr, 64, &length), ResultNullArgument);
  EXPECT_EQ(s.Encode(plain.data(), 40, dst.data(), 64, nullptr), ResultNullArgument);
  EXPECT_EQ(s.Encode(plain.data(), UINT32_MAX - 10, dst.data(), 64, &length), ResultBufferTooSmall);
  EXPECT_EQ(s.EncodedSize(UINT32_MAX - 10), UINT32_MAX);
  EXPECT_EQ(s.DecodedSize(19), 0u);
}

TEST(StreamScrambler, RefusedDecodeAllocatesNothingAndLeavesNoBuffer) {
  struct Case {
    const char* name;
    Bytes input;
    ResultCode rc;
  };
  Bytes badMark = Encode(Pattern(100000), kGoldenKey);
  badMark[3] = 0x02;
  const Case cases[] = {
      {"19 bytes", Bytes(19, 0), ResultBufferTooSmall},
      {"no buffer", Bytes(), ResultBufferTooSmall},
      {"wrong mark", badMark, ResultBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile src;
    if (!c.input.empty()) Fill(src, c.input);
    CountingFile dst;
    Fill(dst, Bytes(8, 1));
    dst.allocations = 0;
    StreamScrambler s;
    EXPECT_EQ(s.DecodeStream(&src, &dst), c.rc);
    EXPECT_EQ(dst.allocations, 0);
    EXPECT_EQ(dst.GetData(), nullptr);
    EXPECT_EQ(dst.GetSize(), 0);
  }
  StreamScrambler s;
  MemoryFile one;
  EXPECT_EQ(s.DecodeStream(nullptr, &one), ResultNullArgument);
  EXPECT_EQ(s.EncodeStream(&one, nullptr), ResultNullArgument);
  EXPECT_EQ(s.EncodeStream(&one, &one), ResultBadArgument);
}

}  // namespace
