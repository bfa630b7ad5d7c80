// The choice box. Stands in until the select box lands.
#pragma once

class SelectBox {
 public:
  virtual ~SelectBox() = default;
  void Close() { open = 0; }
  int open = 0;
};

extern SelectBox gSelectBox;
