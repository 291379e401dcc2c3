#pragma once
// ShapeWriters: threads that write shapefile layers while the coverage pass
// goes on reading the job log and building the swaths. Each thread (a lane)
// runs the work posted to it in the order it was posted; each file of a
// layer is written on one lane, so it is written in order. Posting waits while a lane
// has kMaxQueued pieces of work waiting, so memory stays bounded.
//
//   ShapeWriters writers(ShapeWriters::LanesForThisMachine());
//   layer.Create(path, kind, files, &writers);   // the layer picks lanes
//   ... writes ...; layer.Close();                // waits for its lane

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TALVO::REPORT {

class ShapeWriters {
 public:
  static constexpr std::size_t kMaxQueued = 8;

  // Lanes worth having here: none on a single core (layers are then written
  // on the caller's thread), else one per core, at most four.
  static int LanesForThisMachine();

  // Starts `lanes` threads, or as many as can be had (Lanes()).
  explicit ShapeWriters(int lanes);
  // Runs what has been posted, then ends the threads.
  ~ShapeWriters();
  ShapeWriters(const ShapeWriters&) = delete;
  ShapeWriters& operator=(const ShapeWriters&) = delete;

  int Lanes() const { return static_cast<int>(lanes_.size()); }
  // A lane for writing that is expected to take `weight` units of work: the
  // one given the least so far (the first of them on a tie).
  int LeastBusyLane(int weight);
  // Runs `work` on `lane` after everything posted there before.
  void Post(int lane, std::function<void()> work);

 private:
  struct Lane {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    bool stopping = false;
    std::thread thread;
  };
  static void Run(Lane& lane);

  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<int> given_;  // the weight given to each lane
};

}  // namespace TALVO::REPORT
