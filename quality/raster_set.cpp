#include "quality/raster_set.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace quality {

struct RasterSet::Worker {
  int stripe = 0;
  std::vector<std::unique_ptr<CoverageRaster>> rasters;
  std::deque<std::shared_ptr<const Batch>> queue;  // guarded by the set's mutex
  bool failed = false;
  std::thread thread;
};

RasterSet::RasterSet(int rasters, double cellSize, int threads) : cellSize_(cellSize), rasterCount_(rasters) {
  if (threads <= 0) threads = static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), kMaxThreads));
  threads = std::clamp(threads, 1, kMaxThreads);
  for (int i = 0; i < rasters; ++i) result_.push_back(std::make_unique<CoverageRaster>(cellSize));
  if (threads == 1 || rasters == 0) return;
  for (int w = 0; w < threads; ++w) {
    auto worker = std::make_unique<Worker>();
    worker->stripe = w;
    for (int i = 0; i < rasters; ++i) worker->rasters.push_back(std::make_unique<CoverageRaster>(cellSize));
    workers_.push_back(std::move(worker));
  }
  try {
    for (auto& worker : workers_) {
      Worker* w = worker.get();
      w->thread = std::thread([this, w] { Run(*w); });
    }
  } catch (const std::system_error&) {
    // No threads to be had: the workers started end, and Fill draws at once.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_)
      if (worker->thread.joinable()) worker->thread.join();
    workers_.clear();
    finished_ = false;
  }
}

RasterSet::~RasterSet() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
}

void RasterSet::Run(Worker& worker) {
  const int stripes = static_cast<int>(workers_.size());
  for (;;) {
    std::shared_ptr<const Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !worker.queue.empty() || finished_; });
      if (worker.queue.empty()) return;
      batch = worker.queue.front();
    }
    if (!worker.failed) {
      try {
        for (const Quad& q : *batch)
          worker.rasters[static_cast<std::size_t>(q.raster)]->FillPolygon(q.x, q.y, 4, worker.stripe, stripes);
      } catch (const std::bad_alloc&) {
        worker.failed = true;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      worker.queue.pop_front();
    }
    changed_.notify_all();
  }
}

void RasterSet::Hand(std::shared_ptr<const Batch> batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return std::all_of(workers_.begin(), workers_.end(),
                       [](const auto& worker) { return worker->queue.size() < kMaxQueued; });
  });
  for (auto& worker : workers_) worker->queue.push_back(batch);
  lock.unlock();
  changed_.notify_all();
}

void RasterSet::Fill(int raster, const double* x, const double* y) {
  if (raster < 0 || raster >= rasterCount_) return;
  if (workers_.empty()) {
    result_[static_cast<std::size_t>(raster)]->FillPolygon(x, y, 4);
    return;
  }
  if (!batch_) {
    batch_ = std::make_shared<Batch>();
    batch_->reserve(kBatchSize);
  }
  Quad q;
  q.raster = raster;
  std::copy(x, x + 4, q.x);
  std::copy(y, y + 4, q.y);
  batch_->push_back(q);
  if (batch_->size() >= kBatchSize) {
    Hand(std::move(batch_));
    batch_.reset();
  }
}

bool RasterSet::Finish() {
  if (workers_.empty()) return !failed_;
  if (batch_) {
    Hand(std::move(batch_));
    batch_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  for (auto& worker : workers_) worker->thread.join();
  for (auto& worker : workers_) failed_ = failed_ || worker->failed;
  if (failed_) {
    for (auto& raster : result_) raster = std::make_unique<CoverageRaster>(cellSize_);
  } else {
    for (auto& worker : workers_)
      for (int i = 0; i < rasterCount_; ++i)
        result_[static_cast<std::size_t>(i)]->Absorb(*worker->rasters[static_cast<std::size_t>(i)]);
  }
  workers_.clear();
  return !failed_;
}

std::unique_ptr<CoverageRaster> RasterSet::Take(int raster) {
  return std::move(result_[static_cast<std::size_t>(raster)]);
}

}  // namespace quality
