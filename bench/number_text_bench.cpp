// The exports' number texts against snprintf in the C locale producing the
// same characters, over values like the ones a job writes: rates and weather
// into narrow table columns, headings and times as "%g", positions as
// "%3.12f". Compare each pair of lines in the same run.

#include <benchmark/benchmark.h>

#include <locale.h>

#include <cstdio>
#include <random>
#include <vector>

#include "export/number_text.h"

namespace {

std::vector<double> Values(double low, double high) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> values(4096);
  for (double& v : values) v = value(random);
  return values;
}

// snprintf in the C locale, as the exports used to call it.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))), old_(uselocale(c_)) {}
  ~CLocale() {
    uselocale(old_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t old_;
};

void ColumnToChars(benchmark::State& state) {
  const std::vector<double> values = Values(-50, 150);
  char text[8];
  std::size_t i = 0;
  for (auto _ : state) {
    TALVO::REPORT::FormatColumnNumber(text, 6, 2, values[i++ & 4095]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(ColumnToChars);

void ColumnSnprintf(benchmark::State& state) {
  const std::vector<double> values = Values(-50, 150);
  CLocale c;
  char text[400];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%*.*f", 6, 2, values[i++ & 4095]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(ColumnSnprintf);

void GeneralToChars(benchmark::State& state) {
  const std::vector<double> values = Values(0, 86400);
  char text[TALVO::REPORT::kGeneralSize];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TALVO::REPORT::FormatGeneral(text, values[i++ & 4095]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(GeneralToChars);

void GeneralSnprintf(benchmark::State& state) {
  const std::vector<double> values = Values(0, 86400);
  CLocale c;
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%g", values[i++ & 4095]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(GeneralSnprintf);

void PositionToChars(benchmark::State& state) {
  const std::vector<double> values = Values(-180, 180);
  char text[TALVO::REPORT::kPositionSize];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TALVO::REPORT::FormatPosition(text, values[i++ & 4095]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(PositionToChars);

void PositionSnprintf(benchmark::State& state) {
  const std::vector<double> values = Values(-180, 180);
  CLocale c;
  char text[384];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%3.12f", values[i++ & 4095]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(PositionSnprintf);

}  // namespace
