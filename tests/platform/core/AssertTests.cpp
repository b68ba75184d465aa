// HF_ASSERT stays on in every build type, this test build included: a broken invariant throws, naming the
// condition's message and its place, and so fails the test that broke it.
#include <gtest/gtest.h>

#include "platform/core/Assert.h"
#include "platform/core/Ref.h"
#include "platform/core/Result.h"
#include "platform/core/Scene.h"

using namespace hf;

namespace {
template <class F>
std::string InvariantMessage(F&& f) {
  try {
    f();
  } catch (const InvariantError& e) {
    return e.what();
  }
  return "(nothing thrown)";
}
}  // namespace

TEST(Assert, BrokenInvariantsThrowNamingMessageAndPlace) {
  const Result<int> failed = Error{"no such file"};
  const std::string noValue = InvariantMessage([&] { (void)failed.value(); });
  EXPECT_NE(noValue.find("platform/core/Result.h:"), std::string::npos) << noValue;
  EXPECT_NE(noValue.find("invariant broken: Result has no value"), std::string::npos) << noValue;

  const Result<int> worked = 3;
  EXPECT_NE(InvariantMessage([&] { (void)worked.error(); }).find("Result has no error"), std::string::npos);
  EXPECT_EQ(worked.value(), 3);

  Scene scene;
  ObjectRef gone = scene.CreateObject("gone");
  scene.DestroyImmediate(*gone);
  EXPECT_NE(InvariantMessage([&] { (void)gone->name; }).find("reference whose object is gone"), std::string::npos);
  EXPECT_NE(InvariantMessage([] { ObjectRef never; (void)*never; }).find("never set"), std::string::npos);
}
