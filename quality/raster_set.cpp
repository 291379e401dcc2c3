#include "quality/raster_set.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>

namespace quality {

namespace {

// The cores this process may run on (a process held to some of the
// machine's cores gets as many workers as it has cores).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

struct RasterSet::Worker {
  int stripe = 0;
  std::vector<std::unique_ptr<CoverageRaster>> rasters;
  std::unique_ptr<Batch> pending;  // filled by Fill, not yet handed over
  // Guarded by the set's mutex; the batch at the front is the one being
  // drawn, and leaves when it is done.
  std::deque<std::unique_ptr<Batch>> queue;
  std::condition_variable ready;  // a batch queued, or the set finished
  bool failed = false;
  std::thread thread;
};

RasterSet::RasterSet(int rasters, double cellSize, int threads) : cellSize_(cellSize), rasterCount_(rasters) {
  if (threads <= 0) threads = std::min(UsableCores(), kMaxThreads);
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
    Stop();
    workers_.clear();
    finished_ = false;
  }
}

RasterSet::~RasterSet() { Stop(); }

void RasterSet::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  for (auto& worker : workers_) worker->ready.notify_all();
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
}

void RasterSet::Run(Worker& worker) {
  const int stripes = static_cast<int>(workers_.size());
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      worker.ready.wait(lock, [&] { return !worker.queue.empty() || finished_; });
      if (worker.queue.empty()) return;
      batch = std::move(worker.queue.front());
    }
    if (!worker.failed) {
      try {
        for (const Quad& q : *batch)
          worker.rasters[static_cast<std::size_t>(q.raster)]->FillPolygon(q.x, q.y, 4, worker.stripe, stripes);
      } catch (const std::bad_alloc&) {
        worker.failed = true;
      }
    }
    batch->clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      worker.queue.pop_front();
      // Back for Fill to fill again: fresh memory for every batch would be
      // paid for in page faults on the filling thread.
      spare_.push_back(std::move(batch));
    }
    changed_.notify_all();
  }
}

void RasterSet::Hand(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return worker.queue.size() < kMaxQueued; });
  worker.queue.push_back(std::move(worker.pending));
  lock.unlock();
  worker.ready.notify_one();
}

void RasterSet::Queue(Worker& worker, const Quad& q) {
  if (!worker.pending) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        worker.pending = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!worker.pending) {
      worker.pending = std::make_unique<Batch>();
      worker.pending->reserve(kBatchSize);
    }
  }
  worker.pending->push_back(q);
  if (worker.pending->size() >= kBatchSize) Hand(worker);
}

void RasterSet::Fill(int raster, const double* x, const double* y) {
  if (raster < 0 || raster >= rasterCount_) return;
  CoverageRaster& target = *result_[static_cast<std::size_t>(raster)];
  if (workers_.empty()) {
    target.FillPolygon(x, y, 4);
    return;
  }
  // What FillPolygon would not draw goes to no worker; the rest to the
  // workers whose stripes its tile rows fall in.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(y[i]) <= CoverageRaster::kMaxCoordinate)) return;
  int64_t first = 0, last = 0;
  if (!target.TileRows(y, 4, first, last)) return;
  Quad q;
  q.raster = raster;
  std::copy(x, x + 4, q.x);
  std::copy(y, y + 4, q.y);
  const int64_t stripes = static_cast<int64_t>(workers_.size());
  if (last - first + 1 >= stripes) {
    for (auto& worker : workers_) Queue(*worker, q);
    return;
  }
  for (int64_t tileRow = first; tileRow <= last; ++tileRow)
    Queue(*workers_[static_cast<std::size_t>(((tileRow % stripes) + stripes) % stripes)], q);
}

bool RasterSet::Finish() {
  if (workers_.empty()) return !failed_;
  for (auto& worker : workers_)
    if (worker->pending && !worker->pending->empty()) Hand(*worker);
  Stop();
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
