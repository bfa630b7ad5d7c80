// What the definition data's lookups ask of the parts around them: the anime
// layer, which plays the mouth and full-body animations, and the picture
// stage, whose sprite and background names decide which animations start.
//
// The anime layer has not landed yet: the default calls do nothing, as a game
// without animations would. The stage reads answer from gScriptEngine's
// sprite slots and background, which the stage instructions fill. Tests and
// the anime layer put their own object in DefineData::services.
#pragma once

#include <cstdint>

class Surface;

class DefineServices {
 public:
  virtual ~DefineServices();

  // ---- the anime layer (stand-ins: nothing plays yet)
  virtual void StopKutiAnimes();
  // A mouth animation on sprite slot `slot`, drawn into that sprite's canvas.
  virtual void StartKutiAnime(int slot, const char* name, Surface* canvas, int32_t x);
  // A mouth animation on the background: `number` counts the starts of one
  // StartSpeakerAnimations call from 0 and stays below the layer's 20 mouth
  // entries.
  virtual void StartKutiAnimePair(int number, const char* name, Surface* canvas, int32_t x,
                                  const char* secondName);
  virtual void ClearFullAnimes();
  // `request` stays below the layer's 10 full-body entries; the layer starts
  // the record of that name whose memberIndex equals it.
  virtual void StartFullAnime(int request, const char* name, Surface* canvas, int32_t x);

  // ---- the picture stage (slots 0..19). Names are never null.
  virtual const char* SpriteName(int slot);
  virtual Surface* SpriteCanvas(int slot);
  virtual int32_t SpriteX(int slot);
  virtual const char* BackgroundName();
  virtual Surface* BackgroundCanvas();
};

// The shared default: lives as long as the program, since the global
// DefineData may still point at it while the globals are destroyed.
DefineServices* DefaultDefineServices();
