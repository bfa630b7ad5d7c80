// File helpers for the tests of the scrambled data files: whole files read
// and written as bytes, and the scrambling undone and done with a fixed key.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/result_code.h"
#include "foundation/scrambler.h"

namespace persistence_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The plain bytes behind a scrambled file (empty when it does not decode).
inline Bytes Decode(const Bytes& file) {
  Bytes plain(file.size() < 20 ? 0 : file.size() - 20);
  uint32_t n = 0;
  Scrambler s;
  if (s.Decode(file.data(), static_cast<uint32_t>(file.size()), plain.data(),
               static_cast<uint32_t>(plain.size()), &n) != ResultOk) {
    return {};
  }
  return plain;
}

// n bytes scrambled with the given 16-byte key, as a file holds them.
inline Bytes EncodeWithKey(const uint8_t (&key)[16], const void* data, size_t n) {
  Bytes out(n + 20);
  uint32_t len = 0;
  EXPECT_EQ(Scrambler::EncodeWithKey(key, static_cast<const uint8_t*>(data), static_cast<uint32_t>(n),
                                     out.data(), static_cast<uint32_t>(out.size()), &len),
            ResultOk);
  return out;
}

}  // namespace persistence_test
