#pragma once
// RasterSet: a few coverage rasters of one cell size that quadrilaterals are
// drawn into on worker threads while the caller goes on. Each worker draws
// into rasters of its own holding one stripe of tile rows (tile row modulo
// the workers), so no two threads ever touch one tile, and is handed only
// the quadrilaterals that reach its stripe: a swath of a few metres lies in
// one or two tile rows and is looked at by one or two workers, not all.
// Finish puts each raster's stripes together. Without workers (threads 1,
// or a machine of one core) Fill draws at once.
//
//   RasterSet set(products, 0.1, 0);
//   set.Fill(0, x, y);  ...
//   if (!set.Finish()) ... out of memory ...
//   std::unique_ptr<CoverageRaster> raster = set.Take(0);

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "quality/coverage_raster.h"

namespace quality {

class RasterSet {
 public:
  // `threads` 0: one a core this process may run on, up to kMaxThreads.
  static constexpr int kMaxThreads = 8;
  RasterSet(int rasters, double cellSize, int threads);
  ~RasterSet();
  RasterSet(const RasterSet&) = delete;
  RasterSet& operator=(const RasterSet&) = delete;

  // Draws the quadrilateral (x[0..3], y[0..3]) into raster `raster`.
  void Fill(int raster, const double* x, const double* y);
  // Waits until everything is drawn. False when memory ran out on the way
  // (the rasters are then empty).
  bool Finish();
  // After Finish: raster `raster`, taken out of the set.
  std::unique_ptr<CoverageRaster> Take(int raster);

 private:
  struct Quad {
    int raster;
    double x[4], y[4];
  };
  using Batch = std::vector<Quad>;
  struct Worker;
  static constexpr std::size_t kBatchSize = 2048;
  // Batches a worker may have waiting before Fill waits for it.
  static constexpr std::size_t kMaxQueued = 6;

  // Puts the quadrilateral in `worker`'s batch, handing the batch over when full.
  void Queue(Worker& worker, const Quad& q);
  void Hand(Worker& worker);
  void Run(Worker& worker);
  // Lets the workers finish what they were handed and joins them.
  void Stop();

  double cellSize_;
  int rasterCount_;
  std::vector<std::unique_ptr<CoverageRaster>> result_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Batch>> spare_;  // drawn batches, guarded by mutex_
  std::condition_variable changed_;
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace quality
