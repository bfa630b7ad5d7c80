// The text drawer every screen embeds for its own texts. Stands in until the
// typesetter lands; a screen constructs and destroys it with itself.
#pragma once

class TextTypesetter {
 public:
  TextTypesetter() = default;
  ~TextTypesetter() = default;
};
