// Any bytes as a .pck on disk: the directory read must refuse what does not
// hold together and keep nothing, and whatever it keeps must lie inside the
// file, so that every lookup and read stays in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/pack_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// One file per process, so parallel fuzzing jobs do not share it.
const std::string& PackPath() {
  static const std::string path = [] {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return (dir / ("brisel-fuzz-pack-" + std::to_string(std::random_device{}()) + ".pck")).string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FILE* out = std::fopen(PackPath().c_str(), "wb");
  if (!out) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);

  PackFile pack;
  const ResultCode rc = pack.Open(PackPath().c_str());
  Check(!pack.IsOpen());
  if (rc != ResultOk) {
    Check(pack.GetCount() == 0);
    PackEntry e;
    Check(pack.GetEntryById(0, &e) == ResultNotLoaded);
    return 0;
  }
  Check(pack.GetCount() > 0);
  for (int i = 0; i < pack.GetCount(); ++i) {
    const PackEntry* e = pack.Entry(i);
    const char* name = pack.EntryName(i);
    Check(e && name);
    Check(std::strlen(name) <= static_cast<size_t>(PackFile::kMaxEntryName));
    Check(static_cast<uint64_t>(e->offset) + e->size <= size);
    Check(pack.FindByName(name) <= i);
    MemoryFile m;
    Check(pack.ReadByNameToMemory(name, &m) == ResultOk);
    std::vector<uint8_t> buf(e->size + 1);
    if (pack.FindById(e->id) == i) {
      Check(pack.ReadById(e->id, buf.data(), e->size) == ResultOk);
      Check(e->size == 0 || std::memcmp(buf.data(), data + e->offset, e->size) == 0);
    }
  }
  return 0;
}
