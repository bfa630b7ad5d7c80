// The first bytes of a vn_save.sav as the store takes them from disk: any
// header, any length up to a few records. The store must refuse what does
// not decode, leaving the slots alone, and sanitise what it takes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/save_data.h"
#include "foundation/memory_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20 + 3 * SaveRecord::kSize) return 0;
  static SaveDataStore* store = new SaveDataStore();
  for (int n = 0; n < 4; ++n) store->slots[n].Clear();
  store->loaded = 0;

  BinaryBuffer raw;
  if (size > 0) {
    if (raw.Allocate(static_cast<int>(size)) != ResultOk) return 0;
    int written = 0;
    raw.WriteBytes(data, static_cast<uint32_t>(size), &written);
  }
  const int taken = store->TakeFileImage(&raw);
  Check(taken == store->loaded);
  if (taken == 0) {
    SaveRecord empty;
    for (int n = 0; n < 4; ++n) Check(std::memcmp(store->slots[n].Bytes(), empty.Bytes(), SaveRecord::kSize) == 0);
    return 0;
  }
  for (int n = 0; n < 4; ++n) {
    const SaveRecord& r = store->slots[n];
    Check(r.gosubDepth() <= SaveRecord::kGosubMax);
    Check(r.flowHistoryCount() >= 0 && r.flowHistoryCount() <= SaveRecord::kFlowHistoryMax);
    Check(std::strlen(r.backgroundName()) < SaveRecord::kNameSize);
  }
  return 0;
}
