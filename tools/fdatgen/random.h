#pragma once
// The simulator's random numbers. Only the raw 64-bit output of the engine is
// used; the conversions below are this program's own, so a seed means the
// same numbers everywhere.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

#include "core/unit_constants.h"

namespace fdatgen::sim {

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // 0 .. n-1
  int Int(int n) { return static_cast<int>(Uniform() * n); }
  int Int(int low, int high) { return low + Int(high - low + 1); }
  bool Chance(double p) { return Uniform() < p; }
  double Normal() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    double u1 = Uniform();
    double u2 = Uniform();
    if (u1 < 1e-300) u1 = 1e-300;
    double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(kfx_units::kTwoPi * u2);
    haveSpare_ = true;
    return r * std::cos(kfx_units::kTwoPi * u2);
  }
  double Normal(double sd) { return sd * Normal(); }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Int(static_cast<int>(N))];
  }

 private:
  std::mt19937_64 engine_;
  double spare_ = 0;
  bool haveSpare_ = false;
};

}  // namespace fdatgen::sim
