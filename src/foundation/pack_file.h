// The pack archive the application holds by value for its pictures. It is a
// closed, empty archive until the pack reader lands: lookups find nothing, so
// every picture comes from loose files, which is what the game does anyway.
#pragma once

class PackFile {
 public:
  virtual ~PackFile() = default;
  bool IsOpen() const { return false; }
};
