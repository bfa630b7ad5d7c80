// The message window. Stands in until the message window lands: it keeps the
// face and colour set the entry function hands it from the system data.
#pragma once

#include <cstring>

class MessageWindow {
 public:
  virtual ~MessageWindow() = default;
  int Init() { return 1; }
  void SetFaceIfInstalled(const char* face) {
    const size_t length = face ? strnlen(face, sizeof faceName - 1) : 0;
    if (length) std::memcpy(faceName, face, length);
    faceName[length] = '\0';
  }
  void SetColourSet(int index) { colourSet = (index >= 0 && index <= 4) ? index : 0; }
  void Release() {}

  char faceName[32] = {};
  int colourSet = 0;
};

extern MessageWindow gMessageWindow;
