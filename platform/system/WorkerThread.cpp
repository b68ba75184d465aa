/*
 * Runs timed jobs on one thread against a clock that moves only through AdvanceBy. Schedule files
 * jobs by due time, Run takes the earliest due one, and AdvanceBy blocks until none is due or
 * running. One mutex guards the jobs, clock and flags.
 */
#include "platform/system/WorkerThread.h"

namespace hf {

WorkerThread::WorkerThread(std::string name) : mName(std::move(name)), mThread([this] { Run(); }) {}

WorkerThread::~WorkerThread() {
  {
    std::lock_guard lock(mMutex);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    mStop = true;
  }
  mWake.notify_all();
  if (mThread.joinable()) mThread.join();
}

bool WorkerThread::DueLocked() const { return !mJobs.empty() && mJobs.begin()->first.first <= mClock; }

void WorkerThread::Schedule(double delaySeconds, std::function<void()> job) {
  if (!job) return;
  {
    std::lock_guard lock(mMutex);
    const double delay = delaySeconds > 0 ? delaySeconds : 0;  // NaN and negatives run at once
    // The order number breaks ties: at clock 2, two jobs delayed by 1.5 both get 3.5 and run in
    // scheduling order.
    mJobs.emplace(std::make_pair(mClock + delay, mNextOrder++), std::move(job));
  }
  mWake.notify_all();
}

void WorkerThread::AdvanceBy(double seconds) {
  std::unique_lock lock(mMutex);
  if (seconds > 0) mClock += seconds;
  mWake.notify_all();
  if (IsWorkerThread()) return;  // a job moving its own clock must not wait for itself
  // A running job has already left mJobs, so mBusy must be checked as well.
  mIdle.wait(lock, [&] { return mStop || (!mBusy && !DueLocked()); });
}

double WorkerThread::now() const {
  std::lock_guard lock(mMutex);
  return mClock;
}

size_t WorkerThread::pending() const {
  std::lock_guard lock(mMutex);
  return mJobs.size();
}

void WorkerThread::Run() {
  std::unique_lock lock(mMutex);
  while (true) {
    mWake.wait(lock, [&] { return mStop || DueLocked(); });
    if (mStop) break;
    auto it = mJobs.begin();
    std::function<void()> job = std::move(it->second);
    mJobs.erase(it);
    mBusy = true;
    // Unlocked while the job runs, so it can call Schedule or now itself.
    lock.unlock();
    job();
    job = nullptr;  // captured state goes away on the worker, outside the lock
    lock.lock();
    mBusy = false;
    mIdle.notify_all();
  }
  mIdle.notify_all();
}

}  // namespace hf
