// The raster drawn on worker threads gives what one thread draws (this
// test also runs under ThreadSanitizer).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "quality/coverage_raster.h"
#include "quality/raster_set.h"

namespace {

TEST(RasterSetTest, WorkerThreadsDrawWhatOneThreadDraws) {
  // Random quadrilaterals over ground several tiles high, into two rasters.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> where(-100, 100), size(0.5, 8);
  std::vector<std::vector<double>> quads;
  for (int k = 0; k < 20000; ++k) {
    const double cx = where(random), cy = where(random) * 2, w = size(random), h = size(random);
    quads.push_back({cx, cx + w, cx + w + h / 3, cx + h / 5, cy, cy + h / 4, cy + h, cy + w / 2});
  }
  auto draw = [&](int threads, std::vector<uint64_t>& cells, std::vector<double>& holes) {
    quality::RasterSet set(2, 0.1, threads);
    for (std::size_t k = 0; k < quads.size(); ++k) set.Fill(static_cast<int>(k % 2), &quads[k][0], &quads[k][4]);
    ASSERT_TRUE(set.Finish());
    for (int r = 0; r < 2; ++r) {
      std::unique_ptr<quality::CoverageRaster> raster = set.Take(r);
      cells.push_back(raster->CoveredCells());
      const quality::CoverageRaster::Holes h = raster->FindHoles(0.0);
      holes.push_back(h.totalArea);
      holes.push_back(h.count);
    }
  };
  std::vector<uint64_t> oneCells, manyCells;
  std::vector<double> oneHoles, manyHoles;
  draw(1, oneCells, oneHoles);
  draw(4, manyCells, manyHoles);
  EXPECT_GT(oneCells[0], 0u);
  EXPECT_EQ(oneCells, manyCells);
  EXPECT_EQ(oneHoles, manyHoles);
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
