#pragma once
// KFX_HighResClock: the program's high-resolution counter (monotonic), its
// frequency in counts per second, and the counts since program start.

#include <cstdint>

class KFX_HighResClock {
 public:
  static int64_t Frequency();
  static int64_t Now();
  static int64_t SinceStart();
  static double ToSeconds(int64_t counts) { return static_cast<double>(counts) / static_cast<double>(Frequency()); }
};
