// Rain, snow and petals. Stands in until the weather effect lands.
#pragma once

class WeatherEffect {
 public:
  virtual ~WeatherEffect() = default;
  int Init() { return 1; }
  void Release() {}
};

extern WeatherEffect gWeatherEffect;
