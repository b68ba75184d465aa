// The process's quit request: what SIGINT, SIGTERM and a close request leave for the frame loop.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/core/QuitRequest.h"

using namespace hf;

namespace {

struct QuitRequestTest : ::testing::Test {
  void SetUp() override { QuitRequest::Clear(); }
  void TearDown() override {
    QuitRequest::Clear();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
};

TEST_F(QuitRequestTest, EachSignalIsRecordedAndTheProcessLivesOn) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    QuitRequest::Clear();
    ASSERT_TRUE(QuitRequest::InstallSignalHandlers());
    EXPECT_FALSE(QuitRequest::Requested());
    ASSERT_EQ(std::raise(signal), 0);  // would end the test process without the handler
    EXPECT_TRUE(QuitRequest::Requested());
    EXPECT_EQ(QuitRequest::Signal(), signal);
  }
}

TEST_F(QuitRequestTest, ACloseRequestCarriesNoSignalAndClearForgetsIt) {
  QuitRequest::Request();
  EXPECT_TRUE(QuitRequest::Requested());
  EXPECT_EQ(QuitRequest::Signal(), 0);
  QuitRequest::Request();  // a second close keeps the first request
  EXPECT_EQ(QuitRequest::Signal(), 0);
  QuitRequest::Clear();
  EXPECT_FALSE(QuitRequest::Requested());
}

TEST_F(QuitRequestTest, TheHandlerServesOnceSoASecondSignalEndsTheProcess) {
  ASSERT_TRUE(QuitRequest::InstallSignalHandlers());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second Ctrl-C while quitting must not be swallowed";
}

}  // namespace
