// Where the game's data is looked for: the four folders beside the
// executable first, then the same folders below setup/ on the game disc for
// the packs, the music and the movies. Loose pictures and sounds are only
// ever read from the install folder.
#include <cstring>

#include "app/application.h"
#include "foundation/file.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/volumes.h"

namespace {

// installFolder is native and already ends with '/', so one separator is
// enough here.
constexpr char kCgFolder[] = "cg/";
constexpr char kVoiceFolder[] = "voice/";
constexpr char kBgmFolder[] = "bgm/";
constexpr char kDiscDataFolder[] = "setup/";

bool CanOpenForReading(const char* path) {
  File probe;
  return probe.OpenRead(path) == ResultOk;
}

bool IsFile(const char* path) {
  const plat::PathInfo info = plat::GetPathInfo(path);
  return info.exists && !info.isFolder;
}

}  // namespace

bool IsNameInsideFolder(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  const size_t length = std::strlen(name);
  size_t componentStart = 0;
  for (size_t pos = 0;;) {
    const bool atEnd = pos >= length;
    const size_t step = atEnd ? 0 : sjis::CharLength(name, length, pos);
    // Separators and the colon are single bytes; a '\' that is the second
    // byte of a double-byte character separates nothing.
    const bool separator = !atEnd && step == 1 && (name[pos] == '/' || name[pos] == '\\');
    if (!atEnd && step == 1 && name[pos] == ':') return false;
    if (atEnd || separator) {
      if (pos - componentStart == 2 && name[componentStart] == '.' && name[componentStart + 1] == '.') return false;
      if (atEnd) return true;
      componentStart = pos + 1;
    }
    pos += atEnd ? 1 : step;
  }
}

int Application::FindDiscDrive(String* root) {
  if (discLabel.GetLength() <= 0) return 0;
  for (const plat::Volume& volume : plat::ListVolumes()) {
    if (sjis::CompareNoCase(volume.label, discLabel.TextOrEmpty()) == 0) {
      if (root) root->Assign(volume.root.c_str());
      return 1;
    }
  }
  return 0;
}

int Application::DiscPath(String* out, const char* folder, const char* name) {
  if (!out) return 0;
  out->Assign("");
  if (!folder || !IsNameInsideFolder(name)) return 0;
  String root;
  if (!FindDiscDrive(&root)) return 0;
  out->AssignString(root);
  out->Append(kDiscDataFolder);
  out->Append(folder);
  out->Append("/");
  out->Append(name);
  return 1;
}

int Application::OpenGraphicsPack() {
  String path(installFolder);
  path.Append(kCgFolder);
  path.Append(graphicsPackName);
  // The disc's pack is taken only when it is there: a path to nothing would
  // just fail the open a step later.
  if (!CanOpenForReading(path.TextOrEmpty())) {
    if (!DiscPath(&path, "cg", graphicsPackName) || !CanOpenForReading(path.TextOrEmpty())) path.Assign("");
  }
  looseImages = 1;
  cgFolder.AssignString(installFolder);
  cgFolder.Append(kCgFolder);
  // Pictures are read as loose files whatever this gives; the pack is kept
  // open for the mode that reads it, which nothing switches on.
  graphicsPack.Open(path.TextOrEmpty());
  return 0;
}

int Application::OpenSoundPack() {
  String path(installFolder);
  path.Append(kVoiceFolder);
  path.Append(soundPackName);
  looseSounds = 0;
  if (!CanOpenForReading(path.TextOrEmpty())) {
    // A disc without the pack is no better than no disc: either way every
    // sound is a loose file.
    if (!DiscPath(&path, "voice", soundPackName) || !CanOpenForReading(path.TextOrEmpty())) {
      path.Assign("");
      looseSounds = 1;
    }
  }
  voiceFolder.AssignString(installFolder);
  voiceFolder.Append(kVoiceFolder);
  soundPackPath.AssignString(path);
  // The sound manager reports its own failures.
  soundManager.Init(soundPackPath.TextOrEmpty());
  return 0;
}

int Application::FindBgmFile(String* outPath, const char* name) {
  if (!outPath) return 0;
  outPath->Assign("");
  if (!IsNameInsideFolder(name)) return 0;
  outPath->AssignString(installFolder);
  outPath->Append(kBgmFolder);
  outPath->Append(name);
  if (IsFile(outPath->TextOrEmpty())) return 1;
  if (DiscPath(outPath, "bgm", name) && IsFile(outPath->TextOrEmpty())) return 1;
  return 0;
}
