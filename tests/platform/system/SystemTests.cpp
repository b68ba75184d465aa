// The worker clock, the main-thread queue, and what open-URL accepts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/system/MainThreadDispatcher.h"
#include "platform/system/SystemServices.h"
#include "platform/system/WorkerThread.h"

namespace hf {
namespace {

// Three jobs fall due at 1.0, 0.5 and 0.5. At 0.4 nothing is due, at 0.5 the two earlier ones run,
// and the step of 10 passes 1.0 and runs the last.
TEST(WorkerThread, RunsJobsOnItsThreadOnlyWhenTheirTimeHasComeOnItsClock) {
  WorkerThread worker("test");
  std::vector<int> ran;  // written on the worker, read after AdvanceBy returned
  // Starts true and can only be cleared, so a single job run on the test's own thread fails the
  // check at the end.
  std::atomic<bool> onWorker{true};
  const auto main = std::this_thread::get_id();
  auto job = [&](int n) {
    // n is copied because the parameter is gone once job returns, while the captured locals
    // outlive the worker's calls.
    return [&, n] {
      if (std::this_thread::get_id() == main) onWorker = false;
      ran.push_back(n);
    };
  };
  worker.Schedule(1.0, job(2));
  worker.Schedule(0.5, job(1));
  worker.Schedule(0.5, job(11));  // same due time: in the order scheduled
  worker.AdvanceBy(0.4);
  EXPECT_TRUE(ran.empty());
  // Brings the clock to exactly 0.5: a job is due when its time is reached, not only once it has
  // passed.
  worker.AdvanceBy(0.1);
  EXPECT_EQ(ran, (std::vector<int>{1, 11}));
  worker.AdvanceBy(10);
  EXPECT_EQ(ran, (std::vector<int>{1, 11, 2}));
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(worker.pending(), 0u);
}

TEST(WorkerThread, AJobScheduledByAJobWithoutDelayRunsBeforeTheAdvanceReturns) {
  WorkerThread worker("test");
  int ran = 0;
  // The inner job joins the queue while AdvanceBy is already running jobs, so one pass over the
  // jobs due at the start would miss it.
  worker.Schedule(0, [&] { worker.Schedule(0, [&] { ++ran; }); });
  worker.AdvanceBy(0);
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, PostsFromAnotherThreadRunOnlyWhenTheOwnerDrains) {
  MainThreadDispatcher dispatcher;
  std::vector<bool> ranOnMain;
  std::thread other([&] {
    for (int i = 0; i < 3; ++i) dispatcher.Post([&] { ranOnMain.push_back(dispatcher.IsMainThread()); });
  });
  // Joining first makes the count of 3 certain and lets this thread read ranOnMain without a lock.
  other.join();
  EXPECT_TRUE(ranOnMain.empty());
  EXPECT_EQ(dispatcher.queue()->pending(), 3u);
  EXPECT_EQ(dispatcher.Drain(), 3u);
  EXPECT_EQ(ranOnMain, (std::vector<bool>{true, true, true}));
}

TEST(OpenUrl, OnlyPlainWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  };
  // The refused rows cover a missing host, other schemes, and spaces, quotes, shell characters,
  // control characters and non-ASCII bytes after a valid host.
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=com.hornfall.game", true},
      {"http://www.amazon.com/s?i=mobile-apps&rh=p_4%3AHornfallGames&search-type=ss", true},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"https://a.example/x y", false},
      {"https://a.example/\"; rm -rf ~", false},
      {"https://a.example/$(reboot)`x`", false},
      {"https://a.example/\n", false},
      {"https://a.example/\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    // A new instance and an emptied log for each row keep an earlier opened address out of the
    // counts and the log search.
    SystemServices system;
    Log::Clear();
    EXPECT_EQ(system.OpenUrl(c.url), c.opened) << c.url;
    EXPECT_EQ(system.openedUrls().size(), c.opened ? 1u : 0u) << c.url;
    EXPECT_EQ(Log::Contains(std::string("open URL: ") + c.url), c.opened) << c.url;
  }
}

TEST(ShareSheet, HeadlessSharingWritesTheTextToTheLog) {
  SystemServices system;
  Log::Clear();
  system.ShareText("Blog\nhttps://hornfall.example.org");
  EXPECT_TRUE(Log::Contains("Blog\nhttps://hornfall.example.org"));
  ASSERT_EQ(system.sharedTexts().size(), 1u);
}

}  // namespace
}  // namespace hf
