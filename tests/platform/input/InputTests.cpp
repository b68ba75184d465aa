/*
 * Checks that key names and key values map to each other, then the state an Input keeps between
 * calls: held keys, screen size and a queue of pointer events. Keys and size stay until changed,
 * while taking the pointer queue also empties it.
 */
#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/input/Input.h"

using namespace hf;

TEST(KeyNames, EveryKeyHasANameThatMapsBack) {
  for (int i = 0; i < kKeyCount; ++i) {
    const EKey key = EKey(i);
    ASSERT_FALSE(KeyName(key).empty()) << "key " << i;
    // The round trip also proves names unique: if two keys shared one, the lookup could return
    // only one of them and the other would fail.
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
}

TEST(KeyNames, LookupIgnoresCaseAndTakesShortForms) {
  struct Case {
    const char* name;
    std::optional<EKey> key;
  };
  // Names match whole, so "QQ" gives no key rather than Q.
  const Case cases[] = {
      {"q", EKey::Q},          {"SPACE", EKey::Space},      {"space bar", EKey::Space}, {"up", EKey::UpArrow},
      {"DownArrow", EKey::DownArrow}, {"left", EKey::LeftArrow}, {"Right", EKey::RightArrow}, {"7", EKey::Alpha7},
      {"enter", EKey::Return}, {"", std::nullopt},          {"QQ", std::nullopt},      {"F13", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << "'" << c.name << "'";
}

TEST(Input, HeldKeysAreReadByKeyAndByName) {
  Scene scene;
  Input& input = scene.AddService<Input>();
  EXPECT_FALSE(input.GetKey(EKey::Q));
  input.SetKey(EKey::Q, true);
  ASSERT_TRUE(input.SetKey("space", true).ok());
  // Q was set by value and is read by name, Space the other way round, so both overloads must
  // share one state.
  EXPECT_TRUE(input.GetKey("Q"));
  EXPECT_TRUE(input.GetKey(EKey::Space));
  EXPECT_FALSE(input.GetKey(EKey::E));

  input.SetKey(EKey::Q, false);
  EXPECT_FALSE(input.GetKey(EKey::Q));
  EXPECT_TRUE(input.GetKey(EKey::Space));  // keys are independent

  const Status bad = input.SetKey("hyperspace", true);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("hyperspace"), std::string::npos);
  // Setting an unknown name is an error, but reading one just gives false.
  EXPECT_FALSE(input.GetKey("hyperspace"));

  input.ReleaseAllKeys();
  EXPECT_FALSE(input.GetKey(EKey::Space));
  EXPECT_EQ(scene.GetService<Input>(), &input);
}

TEST(Input, ScreenSizeDefaultsToTheReferenceAndRefusesNonPositive) {
  Input input;
  EXPECT_EQ(input.screenSize(), glm::ivec2(1920, 1080));
  ASSERT_TRUE(input.SetScreenSize(1081, 600).ok());
  EXPECT_EQ(input.screenWidth(), 1081);
  EXPECT_EQ(input.screenHeight(), 600);
  EXPECT_FALSE(input.SetScreenSize(0, 600).ok());
  EXPECT_FALSE(input.SetScreenSize(800, -1).ok());
  // A refused call changes neither side: the valid 800 and 600 passed above are dropped too.
  EXPECT_EQ(input.screenSize(), glm::ivec2(1081, 600));
}

TEST(Input, PointerQueueKeepsOrderAndEmptiesWhenTaken) {
  Input input;
  input.QueuePointer(EPointerPhase::Down, 0, {10, 20});
  input.QueuePointer(EPointerPhase::Down, kMousePointerId, {5, 5});
  input.QueuePointer(EPointerPhase::Move, 0, {30, 20});
  input.QueuePointer({EPointerPhase::Up, 0, {30, 21}});
  ASSERT_EQ(input.queuedPointerCount(), 4u);
  const std::vector<PointerInput> q = input.TakePointerQueue();
  ASSERT_EQ(q.size(), 4u);
  // Events stay in arrival order across pointers, so the mouse press remains between pointer 0's
  // Down and Move.
  EXPECT_EQ(q[1].pointerId, kMousePointerId);
  EXPECT_EQ(q[2].phase, EPointerPhase::Move);
  EXPECT_EQ(q[3].position, Vec2(30, 21));
  EXPECT_EQ(input.queuedPointerCount(), 0u);
  EXPECT_TRUE(input.TakePointerQueue().empty());
}
