// The raster drawn on worker threads gives what one thread draws (this
// test also runs under ThreadSanitizer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "quality/coverage_raster.h"
#include "quality/raster_set.h"

namespace {

using Quads = std::vector<std::vector<double>>;  // x0..x3, y0..y3

struct Drawn {
  std::vector<uint64_t> cells;
  std::vector<double> holes;
  std::vector<std::vector<bool>> bits;  // each raster's cells over `box`
};

// Draws `quads` (quad k into raster k % rasters) with `threads` workers and
// reads every cell of the box [-box, box) x [-2 box, 2 box) back.
Drawn Draw(const Quads& quads, int rasters, double cell, double box, int threads) {
  Drawn drawn;
  quality::RasterSet set(rasters, cell, threads);
  for (std::size_t k = 0; k < quads.size(); ++k)
    set.Fill(static_cast<int>(k % static_cast<std::size_t>(rasters)), &quads[k][0], &quads[k][4]);
  EXPECT_TRUE(set.Finish());
  const int64_t columns = static_cast<int64_t>(box / cell), rows = 2 * columns;
  for (int r = 0; r < rasters; ++r) {
    std::unique_ptr<quality::CoverageRaster> raster = set.Take(r);
    drawn.cells.push_back(raster->CoveredCells());
    std::vector<bool> bits;
    for (int64_t row = -rows; row < rows; ++row)
      for (int64_t column = -columns; column < columns; ++column) bits.push_back(raster->IsCovered(column, row));
    drawn.bits.push_back(std::move(bits));
    const quality::CoverageRaster::Holes h = raster->FindHoles(0.0);
    drawn.holes.push_back(h.totalArea);
    drawn.holes.push_back(h.count);
  }
  return drawn;
}

void ExpectSame(const Drawn& one, const Drawn& many) {
  EXPECT_EQ(one.cells, many.cells);
  EXPECT_EQ(one.holes, many.holes);
  ASSERT_EQ(one.bits.size(), many.bits.size());
  for (std::size_t r = 0; r < one.bits.size(); ++r) EXPECT_TRUE(one.bits[r] == many.bits[r]) << "raster " << r;
}

TEST(RasterSetTest, WorkerThreadsDrawWhatOneThreadDraws) {
  // Random quadrilaterals over ground several tiles high, into two rasters.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> where(-100, 100), size(0.5, 8);
  Quads quads;
  for (int k = 0; k < 20000; ++k) {
    const double cx = where(random), cy = where(random) * 2, w = size(random), h = size(random);
    quads.push_back({cx, cx + w, cx + w + h / 3, cx + h / 5, cy, cy + h / 4, cy + h, cy + w / 2});
  }
  const Drawn one = Draw(quads, 2, 0.1, 40, 1);
  EXPECT_GT(one.cells[0], 0u);
  for (int threads : {2, 3, 4, 8}) {
    SCOPED_TRACE(threads);
    ExpectSame(one, Draw(quads, 2, 0.1, 40, threads));
  }
}

TEST(RasterSetTest, QuadrilateralsOverManyStripesAndOnTheirBordersDrawTheSame) {
  // Tile rows of 256 cells of 0.1 m: 25.6 m. Quadrilaterals taller than all
  // the stripes together, ones that end or start on a tile row's border
  // (above and below the origin), thin ones between two centre lines, and
  // ones the raster refuses, which must not reach any worker's raster.
  constexpr double kRow = 25.6;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  Quads quads = {
      {-50, 50, 40, -40, -200, -190, 200, 190},                  // 16 tile rows
      {-3, 3, 3, -3, -kRow, -kRow, kRow, kRow},                  // from border to border
      {5, 9, 9, 5, 2 * kRow - 0.05, 2 * kRow - 0.05, 2 * kRow, 2 * kRow},  // ends on a border
      {5, 9, 9, 5, 2 * kRow, 2 * kRow, 2 * kRow + 0.05, 2 * kRow + 0.05},  // starts on one
      {10, 20, 20, 10, -3 * kRow - 0.07, -3 * kRow - 0.07, -3 * kRow + 0.07, -3 * kRow + 0.07},
      {30, 31, 31, 30, 7.21, 7.21, 7.24, 7.24},                  // no centre line inside
      {nan, 1, 1, 0, 0, 0, 1, 1},
      {0, 1, 1, 0, 0, nan, 1, 1},
      {0, 1, 1, 0, 0, 0, inf, 1},
      {0, 1, 1, 0, 2e7, 2e7, 2e7 + 1, 2e7 + 1},                 // beyond the plane
      {0, 1, 1, 0, -9000, -9000, 9000, 9000},                   // taller than a swath can be
  };
  // And a field of swaths, each across one border of a tile row.
  for (int k = -8; k < 8; ++k)
    for (int m = 0; m < 20; ++m) {
      const double y = k * kRow, x = -60 + m * 6;
      quads.push_back({x, x + 6, x + 6, x, y - 1.3, y - 1.3, y + 1.1, y + 1.1});
    }
  const Drawn one = Draw(quads, 3, 0.1, 60, 1);
  EXPECT_GT(one.cells[0], 0u);
  for (int threads : {2, 3, 5, 8}) {
    SCOPED_TRACE(threads);
    ExpectSame(one, Draw(quads, 3, 0.1, 60, threads));
  }
}

TEST(RasterSetTest, ASetDroppedUnfinishedStopsItsWorkers) {
  quality::RasterSet set(1, 0.1, 4);
  for (int k = 0; k < 10000; ++k) {
    const double x[4] = {k * 0.5, k * 0.5 + 3, k * 0.5 + 3, k * 0.5};
    const double y[4] = {0, 0, 40, 40};
    set.Fill(0, x, y);
  }
}

}  // namespace
