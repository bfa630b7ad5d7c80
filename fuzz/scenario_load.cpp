// Arbitrary bytes as vn_sce.dat, both as the decoded content and as a
// scrambled file: the loader's checks must refuse or accept without reading
// out of bounds, and code they accept must walk instruction by instruction
// to exactly its end by the opcode table's lengths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/memory_file.h"
#include "foundation/scrambler.h"
#include "script/disassembler.h"
#include "script/opcodes.h"
#include "script/scenario_file.h"

namespace {

void CheckAndWalk(const uint8_t* content, size_t size) {
  const ScenarioCheck check = CheckScenarioContent(content, size);
  // The walk must hold whatever the check said, over any range.
  std::string listing;
  Disassemble(content, size > 12 ? 12 : 0, size, &listing);
  if (check.fault != ScenarioSound) return;
  const size_t codeEnd = static_cast<size_t>(content[0] | (content[1] << 8) | (content[2] << 16)) |
                         (static_cast<size_t>(content[3]) << 24);
  size_t at = 12;
  while (at < codeEnd) {
    const int length = InstructionLength(content, codeEnd, at);
    if (length <= 0) std::abort();  // accepted code that does not decode
    at += static_cast<size_t>(length);
  }
  if (at != codeEnd) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CheckAndWalk(data, size);

  // The same bytes as a stored file: decoded by the scrambler first.
  MemoryFile stored;
  MemoryFile plain;
  if (size > 0) {
    stored.Allocate(static_cast<int>(size));
    std::copy(data, data + size, stored.GetData());
  }
  StreamScrambler scrambler;
  if (scrambler.DecodeStream(&stored, &plain) == ResultOk && plain.GetData())
    CheckAndWalk(plain.GetData(), static_cast<size_t>(plain.GetSize()));
  return 0;
}
