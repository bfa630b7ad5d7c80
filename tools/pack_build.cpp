// pack_build: makes a .pck archive for the game from files on disk.
//
//   pack_build [-q] OUTPUT.pck INPUT...
//
// Each INPUT is a file (added as one entry named after its file name) or a
// folder (its files, not its subfolders, added in name order). Entries keep
// the order given. Ids are the entries' positions from 1, so a pack can also
// be read by id. A failed build removes the half-written archive.
//
// Paths on the command line are native (UTF-8); the engine's names are
// Shift-JIS, so each is converted before it reaches the pack, and the entry
// names come out in the form the engine looks them up by.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/pack_file.h"
#include "foundation/result_code.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: pack_build [-q] OUTPUT.pck INPUT...\n");
  return 2;
}

bool CollectInputs(const std::vector<std::string>& args, std::vector<std::string>* files) {
  for (const std::string& arg : args) {
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<std::string> found;
      for (fs::directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) found.push_back(it->path().string());
      }
      if (ec) {
        std::fprintf(stderr, "pack_build: cannot list %s\n", arg.c_str());
        return false;
      }
      std::sort(found.begin(), found.end());
      files->insert(files->end(), found.begin(), found.end());
    } else if (fs::is_regular_file(arg, ec)) {
      files->push_back(arg);
    } else {
      std::fprintf(stderr, "pack_build: no such file or folder: %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  int first = 1;
  if (first < argc && std::strcmp(argv[first], "-q") == 0) {
    quiet = true;
    ++first;
  }
  if (argc - first < 2) return Usage();
  const std::string output = argv[first];
  std::vector<std::string> files;
  if (!CollectInputs(std::vector<std::string>(argv + first + 1, argv + argc), &files)) return 1;
  if (files.empty()) {
    std::fprintf(stderr, "pack_build: nothing to pack\n");
    return 1;
  }

  PackFile pack;
  ResultCode rc = pack.BeginBuild(static_cast<int>(files.size()));
  for (size_t i = 0; rc == ResultOk && i < files.size(); ++i) {
    rc = pack.AddFileWithId(sjis::FromUtf8(files[i]).c_str(), static_cast<uint32_t>(i + 1));
    if (rc != ResultOk) std::fprintf(stderr, "pack_build: cannot add %s: %s\n", files[i].c_str(), ResultName(rc));
  }
  // Two inputs of one name would leave the second unreachable by name.
  for (int i = 0; rc == ResultOk && i < pack.GetCount(); ++i) {
    const int firstOfName = pack.FindByName(pack.EntryName(i));
    if (firstOfName != i) {
      std::fprintf(stderr, "pack_build: %s and %s share the entry name %s\n", files[firstOfName].c_str(),
                   files[i].c_str(), sjis::ToUtf8(pack.EntryName(i)).c_str());
      rc = ResultBadArgument;
    }
  }
  const std::string enginePath = sjis::FromUtf8(output);
  if (rc == ResultOk) rc = pack.BeginWrite(enginePath.c_str());
  int lastShown = -1;
  while (rc == ResultOk) {
    int written = 0, percent = 0;
    rc = pack.WriteNext(&written, &percent);
    if (rc == ResultOk && !quiet && percent / 10 != lastShown) {
      lastShown = percent / 10;
      std::printf("pack_build: %s %3d%% (%d of %d)\n", output.c_str(), percent, written, pack.GetCount());
    }
  }
  if (rc != ResultAllWritten) {
    if (rc != ResultOk) std::fprintf(stderr, "pack_build: %s: %s\n", output.c_str(), ResultName(rc));
    std::error_code ec;
    fs::remove(output, ec);
    return 1;
  }
  return 0;
}
