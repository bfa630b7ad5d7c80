// art_gen: draws the demo game's placeholder pictures from a picture list
// (see placeholder_art.h for its format) and writes each one as
// OUTDIR/<name>.qim through the engine's own container writer.
//
//   art_gen LIST OUTDIR
//
// The build reruns it whenever the list or the tool changes; it redraws
// every picture each time, which takes a moment at most.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/memory_file.h"
#include "foundation/result_code.h"
#include "graphics/qim_codec.h"
#include "platform/sjis.h"
#include "placeholder_art.h"

namespace fs = std::filesystem;

namespace {

ResultCode WriteQim(const art::PictureEntry& entry, const std::string& path) {
  std::vector<uint32_t> pixels(static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height));
  art::Draw(entry, pixels.data(), entry.width);
  QimCodec codec;
  MemoryFile png;
  ResultCode rc = codec.EncodePixels(&png, pixels.data(), entry.width, entry.height, entry.width);
  if (rc != ResultOk) return rc;
  MemoryFile container;
  rc = QimCodec::ContainerFromPng(png.GetData(), static_cast<size_t>(png.GetPosition()), &container);
  if (rc != ResultOk) return rc;
  // The file service takes engine paths, which are Shift-JIS.
  return container.SaveToFile(sjis::FromUtf8(path).c_str(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: art_gen LIST OUTDIR\n");
    return 2;
  }
  const fs::path list = argv[1];
  const fs::path outDir = argv[2];
  std::ifstream in(list, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "art_gen: cannot read %s\n", list.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<art::PictureEntry> specs;
  std::string error;
  if (!art::ParseList(text.str(), &specs, &error)) {
    std::fprintf(stderr, "art_gen: %s: %s\n", list.c_str(), error.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  int made = 0;
  for (const art::PictureEntry& entry : specs) {
    const fs::path target = outDir / (entry.name + ".qim");
    const ResultCode rc = WriteQim(entry, target.string());
    if (rc != ResultOk) {
      std::fprintf(stderr, "art_gen: %s: %s\n", target.c_str(), ResultName(rc));
      return 1;
    }
    ++made;
  }
  std::printf("art_gen: %d pictures drawn into %s\n", made, outDir.c_str());
  return 0;
}
