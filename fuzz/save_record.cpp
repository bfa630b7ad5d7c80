// A decoded save record of any content, as a slot of vn_save.sav may hold
// it. After Sanitise every count, index and text must be in range for its
// readers, and a second Sanitise must change nothing. An empty input stands
// for a full-size record of varied bytes, so a run starts from the real size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/save_data.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads a whole text the way a caller would; ASan catches a scan that runs
// past the record.
size_t Length(const char* text) { return std::strlen(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto record = std::make_unique<SaveRecord>();
  uint8_t* bytes = record->Bytes();
  if (size == 0) {
    for (uint32_t i = 0; i < SaveRecord::kSize; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  } else {
    // Shorter inputs repeat, so every field gets fuzzed bytes.
    for (uint32_t i = 0; i < SaveRecord::kSize; ++i) bytes[i] = data[i % size];
  }
  record->Sanitise();

  Check(record->gosubDepth() <= SaveRecord::kGosubMax);
  Check(record->bgmTrack() < 100);
  Check(record->drawOrderCount() >= 0 && record->drawOrderCount() <= SaveRecord::kSpriteCount);
  Check(record->layerCount() >= 0 && record->layerCount() <= SaveRecord::kLayerCount);
  Check(record->flowHistoryCount() >= 0 && record->flowHistoryCount() <= SaveRecord::kFlowHistoryMax);
  for (int i = 0; i < SaveRecord::kSpriteCount; ++i) {
    Check(record->spriteSlot(i) < SaveRecord::kSpriteCount);
    Check(record->drawOrder(i) >= -1 && record->drawOrder(i) < SaveRecord::kSpriteCount);
    Check(Length(record->spriteName(i)) < SaveRecord::kSpriteNameSize);
  }
  for (int i = 0; i < SaveRecord::kLayerCount; ++i) {
    Check(record->layerList(i) >= -1 && record->layerList(i) < SaveRecord::kLayerCount);
    Check(Length(record->layerImageName(i)) < SaveRecord::kNameSize);
  }
  for (int i = 0; i < record->flowHistoryCount(); ++i) {
    Check(record->flowHistory(i) >= 0 && record->flowHistory(i) < SaveRecord::kFlowHistoryMax);
  }
  for (int c = SaveRecord::kFirstSoundChannel; c <= SaveRecord::kLastSoundChannel; ++c) {
    Check(Length(record->channelSound(c)) < SaveRecord::kChannelSoundSize);
  }
  for (int i = 0; i < SaveRecord::kStringVariableCount; ++i) {
    Check(Length(record->StringVariable(i)) < SaveRecord::kStringVariableSize);
  }
  Check(Length(record->statusTitle()) < SaveRecord::kStatusTitleSize);
  Check(Length(record->statusText()) < SaveRecord::kStatusTextSize);
  Check(Length(record->saveComment()) < SaveRecord::kSaveCommentSize);
  Check(Length(record->backgroundName()) < SaveRecord::kNameSize);
  Check(Length(record->movieName()) < SaveRecord::kNameSize);

  // Sanitising is settled after one pass, and a copy of a text onto its own
  // field keeps it.
  auto again = std::make_unique<SaveRecord>(*record);
  again->Sanitise();
  Check(std::memcmp(again->Bytes(), record->Bytes(), SaveRecord::kSize) == 0);
  again->SetBackgroundName(again->backgroundName());
  Check(std::strcmp(again->backgroundName(), record->backgroundName()) == 0);
  return 0;
}
