#pragma once
// ShapeWriters: threads that write shapefile layers while the coverage pass
// goes on reading the job log and building the swaths. Each thread (a lane)
// runs the work posted to it in the order it was posted; a layer is given
// one lane, so its files are written in order. Posting waits while a lane
// has kMaxQueued pieces of work waiting, so memory stays bounded.
//
//   ShapeWriters writers(ShapeWriters::LanesForThisMachine());
//   layer.Create(path, kind, files, &writers);   // the layer picks a lane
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

  explicit ShapeWriters(int lanes);
  // Runs what has been posted, then ends the threads.
  ~ShapeWriters();
  ShapeWriters(const ShapeWriters&) = delete;
  ShapeWriters& operator=(const ShapeWriters&) = delete;

  int Lanes() const { return static_cast<int>(lanes_.size()); }
  // The lane for the next layer, taking the lanes in turn.
  int NextLane();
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
  int next_ = 0;
};

}  // namespace TALVO::REPORT
