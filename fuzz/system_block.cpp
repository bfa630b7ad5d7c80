// A decoded system-data block of any content, as vn_system.dat may hold it.
// After Sanitise the selected colour set, the speeds, the modes and the
// texts must be what their readers rely on, and a second pass must change
// nothing. An empty input stands for a full-size block of varied bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/system_data.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto system = std::make_unique<SystemData>();
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&system->block);
  const size_t n = sizeof(SystemDataBlock);
  if (size == 0) {
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 97 + 13);
  } else {
    for (size_t i = 0; i < n; ++i) bytes[i] = data[i % size];
  }
  SystemData::Sanitise(&system->block);
  const SystemDataBlock& b = system->block;

  Check(b.TransitionMode <= SystemData::kTransitionModeMax);
  Check(b.textSpeed >= 0 && b.textSpeed <= SystemData::kTextSpeedMax);
  Check(b.autoSpeed >= 0 && b.autoSpeed <= SystemData::kAutoSpeedMax);
  Check(b.colourSetIndex >= 0 && b.colourSetIndex < SystemData::kColourSetCount);
  Check(b.lastSavedSlot >= -1 && b.lastSavedSlot <= SystemData::kLastSavedSlotMax);
  Check(b.currentSound.masterVolume <= 100 && b.currentSound.bgmVolume <= 100);
  Check(std::strlen(b.fontFace) < sizeof(b.fontFace));
  for (const auto& name : b.sceneBackground) Check(std::strlen(name) < sizeof(name));
  // Every set the window may pick is readable whole.
  volatile uint8_t sink = 0;
  for (int i = -1; i <= SystemData::kColourSetCount; ++i) sink = sink + system->ColourSet(i).window.blue;
  sink = sink + system->SelectedColourSet().text.red;

  auto again = std::make_unique<SystemDataBlock>(b);
  SystemData::Sanitise(again.get());
  Check(std::memcmp(again.get(), &b, n) == 0);
  // The presets act only on the block's own bytes.
  for (int p = -1; p <= 9; ++p) system->ApplyVolumePreset(p);
  return 0;
}
