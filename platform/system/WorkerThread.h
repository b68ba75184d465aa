// One worker thread that runs jobs when their time has come on its own clock.
//
// The clock does not follow the wall: the owner moves it on (the frame loop, with the frame time), and
// AdvanceBy returns only once every job due by then has run on the worker. So a job scheduled "after
// 1.5 s" runs on the worker thread, in the frame where 1.5 s of game time have passed, the same frame in
// every run with the same inputs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace hf {

class WorkerThread {
 public:
  explicit WorkerThread(std::string name);
  /// Stops the thread; jobs not yet run are dropped.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  /// Runs `job` on the worker once the clock has moved `delaySeconds` past now (any thread, also the worker).
  void Schedule(double delaySeconds, std::function<void()> job);
  /// Moves the clock on by `seconds` and waits until every job due by then has run.
  void AdvanceBy(double seconds);
  /// The clock [s].
  double now() const;
  /// Jobs waiting for their time.
  size_t pending() const;
  bool IsWorkerThread() const { return std::this_thread::get_id() == mThread.get_id(); }
  const std::string& name() const { return mName; }

 private:
  void Run();
  bool DueLocked() const;

  std::string mName;
  mutable std::mutex mMutex;
  std::condition_variable mWake;  ///< the worker: a job or the clock changed, or stop
  std::condition_variable mIdle;  ///< the owner: a job finished
  std::multimap<std::pair<double, uint64_t>, std::function<void()>> mJobs;  ///< by (due time, order)
  uint64_t mNextOrder = 0;
  double mClock = 0;
  bool mBusy = false;
  bool mStop = false;
  std::thread mThread;  ///< last: starts after everything above is ready
};

}  // namespace hf
