// The whole game in its window on a display of the test's own (Xvfb, Mesa's software OpenGL), played
// from the main panel to a won war and back to the village with each way a player has of playing it:
// mouse and keyboard, a game controller plugged in after the start, and a touch screen with several
// fingers at once. Every input goes into SDL's own event queue (or the virtual joystick) and through the
// window's loop, as a desktop delivers it; the test only looks at the game to decide what to do next.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/WindowGame.h"
#include "game/GameTestContext.h"
#include "game/ScriptedMoves.h"
#include "game/director/CanvasUI.h"
#include "game/director/PointMove.h"
#include "game/records/SaveFiles.h"
#include "platform/core/AppPaths.h"
#include "platform/core/GameObject.h"
#include "platform/shell/OwnDisplay.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiText.h"

namespace hf {
namespace {

::testing::Environment* const kDisplay = ::testing::AddGlobalTestEnvironment(new test::OwnDisplay);

using test::WarAim;
/// The window's frame time in these tests: a 30 Hz display. Drawing is most of a frame's cost under the
/// sanitizers and Mesa's software renderer, so half the frames of 60 Hz halve the test's time.
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kTurnLeeway = 8;  ///< [degrees] the player stops turning within this much of his aim

/// The window's game with a data folder of its own, stepped one window frame at a time.
class Session {
 public:
  explicit Session(const std::string& name) {
    mDir = std::filesystem::temp_directory_path() / ("hornfall-window-play-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
    AppPaths::SetDataDirOverride(mDir);
    WindowGameOptions o;
    o.seed = 5;
    o.window.width = 480;
    o.window.height = 270;
    o.window.vsync = false;
    o.navCacheDir = test::SharedNavCacheDir();
    WindowGame::Opened opened = WindowGame::Open(o);
    if (!opened.game) ADD_FAILURE() << opened.error;
    mGame = std::move(opened.game);
  }
  ~Session() {
    mGame.reset();
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
  }

  WindowGame& game() { return *mGame; }
  CanvasUI& d() { return *mGame->director(); }
  bool ok() const { return mGame && mGame->director(); }
  const std::filesystem::path& dir() const { return mDir; }

  void Frame() {
    mGame->Frame(kFrame);
    ++mFrames;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// Runs window frames, `each` before every one, until `done` holds or `seconds` of game time pass.
  bool RunUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
      if (done()) return true;
      if (each) each();
      Frame();
    }
    return done();
  }
  int frames() const { return mFrames; }

  /// Where the HUD draws the shown element `name` [pixels from the bottom-left], and half its smaller side.
  std::optional<std::pair<Vec2, float>> Drawn(std::string_view name) const {
    for (const UiDrawItem& item : BuildUiDrawList(mGame->scene()))
      if (item.object && item.object->name == name && item.kind == EUiDrawKind::Quad) {
        const Vec2 size = glm::abs(item.corners[2] - item.corners[0]);
        return std::make_pair((item.corners[0] + item.corners[2]) * 0.5f, std::min(size.x, size.y) * 0.5f);
      }
    return std::nullopt;
  }
  bool Shown(std::string_view name) const { return Drawn(name).has_value(); }
  Vec2 screen() const { return Vec2(mGame->window().drawableSize()); }

 private:
  std::filesystem::path mDir;
  std::unique_ptr<WindowGame> mGame;
  int mFrames = 0;
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void PushKey(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = key;
  Push(e);
}

/// One way of playing: what the player's hands do for a HUD button, the village pad and the war.
class Hands {
 public:
  virtual ~Hands() = default;
  virtual void Start(Session&) {}
  /// Presses what the HUD's button `name` stands for and lets go (a frame each).
  virtual void Press(Session& s, const std::string& name) = 0;
  /// Holds the village pad pushed toward the flat world direction `to` (none: lets go).
  virtual void Walk(Session& s, std::optional<Vec2> to) = 0;
  /// The war, one frame's worth: turn toward the aim, walk at it, strike when close (none: let go).
  virtual void Fight(Session& s, std::optional<WarAim> aim) = 0;
  virtual void End(Session&) {}

  int tapsWhileHolding = 0;  ///< buttons tapped while another finger held a pad
};

// ---- Mouse and keyboard ---------------------------------------------------------------------------------

/// The mouse clicks the panels' buttons and holds the pads; the keyboard turns (arrows), strikes
/// (Space), calls the followers (C) and starts the war (Return).
class MouseAndKeyboard : public Hands {
 public:
  void Press(Session& s, const std::string& name) override {
    if (const std::optional<SDL_Scancode> key = KeyFor(name)) {
      PushKey(*key, true);
      s.Frame();
      PushKey(*key, false);
      s.Frame();
      return;
    }
    const auto at = s.Drawn(name);
    ASSERT_TRUE(at) << name << " is not shown";
    Button(s, at->first, true);
    s.Frame();
    Button(s, at->first, false);
    s.Frame();
  }
  void Walk(Session& s, std::optional<Vec2> to) override {
    if (!to) return Hold(s, std::nullopt);
    // Down on the right half, then past the drag threshold: the drag starts there and points from there.
    const Vec2 thumb = s.screen() * Vec2(0.78f, 0.45f), begin = thumb + Vec2(20, 0);
    if (!mHeld) {
      Hold(s, thumb);
      Hold(s, begin);
    }
    Hold(s, begin + *to * 30.0f);
  }
  void Fight(Session& s, std::optional<WarAim> aim) override {
    if (!aim) {
      Hold(s, std::nullopt);
      Arrow(std::nullopt);
      Strike(false);
      return;
    }
    if (!mCalled) {
      mCalled = true;
      Press(s, "btCall");
    }
    // Turning on the arrows; close and facing the enemy, Space attacks (in a war: the Spin button) now and
    // then. The game reads no turning while Space is held, so an arrow is let go a frame before.
    const bool turning = std::abs(aim->rightDegrees) > kTurnLeeway;
    const bool arrowWasDown = mArrow.has_value();
    Arrow(turning ? std::optional<SDL_Scancode>(aim->rightDegrees > 0 ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT)
                  : std::nullopt);
    ++mBeat;
    Strike(aim->close && !turning && !arrowWasDown && mBeat % 20 == 0);
    if (aim->close) return Hold(s, std::nullopt);
    if (!mHeld) {
      const auto pad = s.Drawn("imgPlayerMove");
      if (!pad) return;
      mPad = *pad;
      Hold(s, mPad.first);
    }
    Hold(s, mPad.first + Vec2(0, mPad.second));  // pushed forward to the rim
  }
  void End(Session& s) override {
    Hold(s, std::nullopt);
    Arrow(std::nullopt);
    Strike(false);
  }

 private:
  static std::optional<SDL_Scancode> KeyFor(const std::string& name) {
    if (name == "btWar") return SDL_SCANCODE_RETURN;
    if (name == "btCall") return SDL_SCANCODE_C;
    if (name == "btAdClose") return SDL_SCANCODE_ESCAPE;
    return std::nullopt;
  }
  static SDL_Event MouseAt(Session& s, Uint32 type, Vec2 screen) {
    const glm::ivec2 win = s.game().window().windowSize();
    const Vec2 px = s.screen();
    SDL_Event e{};
    e.type = type;
    const int x = int(screen.x * float(win.x) / px.x), y = int((px.y - screen.y) * float(win.y) / px.y);
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    return e;
  }
  void Button(Session& s, Vec2 at, bool down) { Push(MouseAt(s, down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, at)); }
  /// The left button held and dragged to `at`, or let go.
  void Hold(Session& s, std::optional<Vec2> at) {
    if (!at) {
      if (mHeld) Button(s, mLast, false);
      mHeld = false;
      return;
    }
    if (!mHeld) Button(s, *at, true);
    else Push(MouseAt(s, SDL_MOUSEMOTION, *at));
    mHeld = true;
    mLast = *at;
  }
  void Arrow(std::optional<SDL_Scancode> key) {
    if (key == mArrow) return;
    if (mArrow) PushKey(*mArrow, false);
    if (key) PushKey(*key, true);
    mArrow = key;
  }
  void Strike(bool on) {
    if (on != mStriking) PushKey(SDL_SCANCODE_SPACE, on);
    mStriking = on;
  }

  bool mHeld = false, mCalled = false, mStriking = false;
  int mBeat = 0;
  Vec2 mLast{0, 0};
  std::pair<Vec2, float> mPad;
  std::optional<SDL_Scancode> mArrow;
};

// ---- Touch ----------------------------------------------------------------------------------------------

/// Fingers on the screen: taps on the buttons; in the village one thumb on the pad; in the war the left
/// thumb holds the move pad the whole fight, the right one turns on the turn pad, and when an enemy is
/// close the right thumb lifts and taps Spin while the left one stays down.
class Touch : public Hands {
 public:
  void Press(Session& s, const std::string& name) override {
    const auto at = s.Drawn(name);
    ASSERT_TRUE(at) << name << " is not shown";
    const SDL_FingerID id = mNextTap++;
    Finger(s, SDL_FINGERDOWN, id, at->first);
    s.Frame();
    Finger(s, SDL_FINGERUP, id, at->first);
    s.Frame();
  }
  void Walk(Session& s, std::optional<Vec2> to) override {
    if (!to) return Hold(s, kRightThumb, std::nullopt);
    // Down on the right half, then past the drag threshold: the drag starts there and points from there.
    const Vec2 thumb = s.screen() * Vec2(0.78f, 0.45f), begin = thumb + Vec2(20, 0);
    if (!mHeld.count(kRightThumb)) {
      Hold(s, kRightThumb, thumb);
      Hold(s, kRightThumb, begin);
    }
    Hold(s, kRightThumb, begin + *to * 30.0f);
  }
  void Fight(Session& s, std::optional<WarAim> aim) override {
    if (!aim) {
      Hold(s, kLeftThumb, std::nullopt);
      Hold(s, kRightThumb, std::nullopt);
      return;
    }
    if (!mCalled) {
      mCalled = true;
      Press(s, "btCall");
    }
    if (!mHeld.count(kLeftThumb)) {
      const auto pad = s.Drawn("imgPlayerMove");
      if (!pad) return;
      mMovePad = *pad;
      Hold(s, kLeftThumb, mMovePad.first);  // lands on the pad's centre
    }
    // The left thumb stays on its pad: pushed to the rim while the enemy is far, resting when close.
    Hold(s, kLeftThumb, mMovePad.first + Vec2(0, aim->close ? 0.0f : mMovePad.second));
    const CombatUnit* me = s.d().player.get();
    if (aim->close && me && me->mana >= 10 && ++mSpinWait > 20) {
      if (mHeld.count(kRightThumb)) {
        Hold(s, kRightThumb, std::nullopt);  // the buttons on its side show again
        return;
      }
      if (s.Shown("btAtk")) {
        mSpinWait = 0;
        tapsWhileHolding += mHeld.count(kLeftThumb) > 0;
        Press(s, "btAtk");
      }
      return;
    }
    if (std::abs(aim->rightDegrees) <= kTurnLeeway) return Hold(s, kRightThumb, std::nullopt);
    if (!mHeld.count(kRightThumb)) {
      const auto pad = s.Drawn("imgPlayerRotate");
      if (!pad) return;
      mTurnPad = *pad;
      Hold(s, kRightThumb, mTurnPad.first);
    }
    Hold(s, kRightThumb, mTurnPad.first + Vec2(aim->rightDegrees > 0 ? mTurnPad.second : -mTurnPad.second, 0));
  }
  void End(Session& s) override {
    Hold(s, kLeftThumb, std::nullopt);
    Hold(s, kRightThumb, std::nullopt);
  }

 private:
  static constexpr SDL_FingerID kLeftThumb = 1, kRightThumb = 2;

  static void Finger(Session& s, Uint32 type, SDL_FingerID id, Vec2 screen) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = screen.x / s.screen().x;
    e.tfinger.y = 1.0f - screen.y / s.screen().y;
    e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    Push(e);
  }
  /// Finger `id` down (or dragged) at `at`, or lifted.
  void Hold(Session& s, SDL_FingerID id, std::optional<Vec2> at) {
    const auto held = mHeld.find(id);
    if (!at) {
      if (held != mHeld.end()) Finger(s, SDL_FINGERUP, id, held->second);
      if (held != mHeld.end()) mHeld.erase(held);
      return;
    }
    if (held == mHeld.end()) {
      Finger(s, SDL_FINGERDOWN, id, *at);
      mHeld[id] = *at;
      return;
    }
    if (held->second != *at) Finger(s, SDL_FINGERMOTION, id, *at);
    held->second = *at;
  }

  std::map<SDL_FingerID, Vec2> mHeld;
  SDL_FingerID mNextTap = 100;
  bool mCalled = false;
  int mSpinWait = 0;
  std::pair<Vec2, float> mMovePad, mTurnPad;
};

// ---- Game controller ------------------------------------------------------------------------------------

/// A controller plugged in after the start: Start and A on the panels, B closes, the left stick walks,
/// the right stick turns, A strikes, X spins, the left shoulder calls the squad.
class Controller : public Hands {
 public:
  ~Controller() override {
    if (mStick) SDL_JoystickClose(mStick);
    if (mIndex >= 0) SDL_JoystickDetachVirtual(mIndex);
  }
  void Start(Session& s) override {
    mIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(mIndex, 0) << SDL_GetError();
    mStick = SDL_JoystickOpen(mIndex);
    ASSERT_NE(mStick, nullptr) << SDL_GetError();
    for (int i = 0; i < 10 && s.game().pump().controllerCount() == 0; ++i) s.Frame();
    ASSERT_EQ(s.game().pump().controllerCount(), 1u);
  }
  void Press(Session& s, const std::string& name) override {
    const SDL_GameControllerButton b = name == "btPlay" || name == "btWar" || name == "btOk" ? SDL_CONTROLLER_BUTTON_START
                                       : name == "btBuySoldier"                              ? SDL_CONTROLLER_BUTTON_A
                                       : name == "btBuyArcher"                               ? SDL_CONTROLLER_BUTTON_X
                                       : name.rfind("btCall", 0) == 0 ? SDL_CONTROLLER_BUTTON_LEFTSHOULDER
                                                                      : SDL_CONTROLLER_BUTTON_B;  // closes
    Button(b, true);
    s.Frame();
    Button(b, false);
    s.Frame();
  }
  void Walk(Session&, std::optional<Vec2> to) override {
    Axis(SDL_CONTROLLER_AXIS_LEFTX, to ? to->x : 0.0f);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, to ? -to->y : 0.0f);  // SDL's stick y grows toward the player
  }
  void Fight(Session& s, std::optional<WarAim> aim) override {
    if (!aim) return End(s);
    if (!mCalled) {
      mCalled = true;
      Press(s, "btCall");
    }
    Axis(SDL_CONTROLLER_AXIS_LEFTY, aim->close ? 0.0f : -1.0f);
    const float turn = std::abs(aim->rightDegrees) > kTurnLeeway ? std::clamp(aim->rightDegrees / 45.0f, -1.0f, 1.0f) : 0;
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, turn);
    // Close: A attacks (in a war: the Spin button) again and again, X spins now and then.
    ++mBeat;
    Button(SDL_CONTROLLER_BUTTON_A, aim->close && mBeat % 20 < 3);
    Button(SDL_CONTROLLER_BUTTON_X, aim->close && mBeat % 120 >= 110 && mBeat % 120 < 113);
  }
  void End(Session&) override {
    for (auto axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX})
      Axis(axis, 0);
    Button(SDL_CONTROLLER_BUTTON_A, false);
    Button(SDL_CONTROLLER_BUTTON_X, false);
  }

 private:
  void Axis(SDL_GameControllerAxis axis, float v) {
    SDL_JoystickSetVirtualAxis(mStick, axis, Sint16(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(mStick, b, down ? 1 : 0); }

  int mIndex = -1;
  SDL_Joystick* mStick = nullptr;
  bool mCalled = false;
  int mBeat = 0;
};

// ---- The story ------------------------------------------------------------------------------------------

enum class EWay { MouseAndKeyboard, Controller, Touch };
std::string NameOf(EWay w) {
  return w == EWay::MouseAndKeyboard ? "mouse-keyboard" : w == EWay::Controller ? "controller" : "touch";
}
std::unique_ptr<Hands> HandsFor(EWay w) {
  if (w == EWay::MouseAndKeyboard) return std::make_unique<MouseAndKeyboard>();
  if (w == EWay::Controller) return std::make_unique<Controller>();
  return std::make_unique<Touch>();
}

/// Walks the village leader to `target` until `done` holds (at most `seconds`); then lets go.
bool WalkTo(Session& s, Hands& hands, Vec3 target, const std::function<bool()>& done, float seconds) {
  test::VillageWay way(s.game().scene(), s.d(), target);
  const bool reached = s.RunUntil(done, seconds, [&] { hands.Walk(s, way.Next()); });
  hands.Walk(s, std::nullopt);
  s.Frame();
  return reached;
}

/// Closes a full-screen ad the way the hands close anything, if one shows within `seconds`.
bool CloseAnyAd(Session& s, Hands& hands, float seconds) {
  const bool shown = s.RunUntil([&] { return s.Shown("btAdClose"); }, seconds);
  if (shown) hands.Press(s, "btAdClose");
  s.Frame();
  return shown;
}

class WindowPlay : public ::testing::TestWithParam<EWay> {};

TEST_P(WindowPlay, FromTheMainPanelToAWonWarAndBackToTheVillage) {
  const auto began = std::chrono::steady_clock::now();
  Session s(NameOf(GetParam()));
  ASSERT_TRUE(s.ok());
  CanvasUI& d = s.d();
  std::unique_ptr<Hands> hands = HandsFor(GetParam());
  s.Frame();
  ASSERT_TRUE(s.Shown("btPlay")) << "the main panel shows";
  hands->Start(s);
  if (HasFatalFailure()) return;

  // Play; the panels open once Play's first moments are over.
  hands->Press(s, "btPlay");
  ASSERT_TRUE(d.isCrowdMode && !d.pnlMain->activeSelf()) << "Play did not start the village";
  ASSERT_TRUE(s.RunUntil([&] { return !d.firstPlayTime; }, 10));

  // To the commander; his panel sells two soldiers for the start gold.
  GameObject* commander = s.game().scene().Find("missionCommander");
  ASSERT_NE(commander, nullptr);
  ASSERT_TRUE(WalkTo(s, *hands, commander->transform.position(), [&] { return d.pnlBuySoldier->activeSelf(); }, 20))
      << "the commander never opened his panel";
  const int32_t gold = d.gameData.gold;
  ASSERT_GE(gold, 2 * kSoldierPrice) << "the start gold pays for two soldiers";
  hands->Press(s, "btBuySoldier");
  hands->Press(s, "btBuySoldier");
  EXPECT_EQ(d.gameData.gold, gold - 2 * kSoldierPrice);
  ASSERT_EQ(d.player->units.size(), 2u) << "two soldiers follow the leader";
  hands->Press(s, "btCloseBuySoldier");
  ASSERT_FALSE(d.pnlBuySoldier->activeSelf()) << "the buy panel did not close";

  // To the king, and War.
  GameObject* king = s.game().scene().Find("missionKing");
  ASSERT_NE(king, nullptr);
  ASSERT_TRUE(WalkTo(s, *hands, king->transform.position(), [&] { return d.pnlWar->activeSelf(); }, 30))
      << "the king never opened the war panel";
  hands->Press(s, "btWar");
  ASSERT_FALSE(d.isCrowdMode) << "War did not start the war";

  // The war, with the hands' own controls; a picture of it halfway in.
  const int warStart = s.frames();
  bool pictured = false, wasSpinning = false;
  int spins = 0, walking = 0, turning = 0;
  const bool over = s.RunUntil([&] { return d.gameStatus == EGameStatus::WIN || d.gameStatus == EGameStatus::LOST; },
                               180, [&] {
                                 const bool playing = d.gameStatus == EGameStatus::PLAYING && d.player &&
                                                      d.player->energy > 0;
                                 const std::optional<WarAim> aim =
                                     playing ? test::AimAtNearestEnemy(d) : std::nullopt;
                                 hands->Fight(s, aim);
                                 const bool spinning = playing && d.player->IsPlaying(d.player->attackF1AnimName);
                                 spins += spinning && !wasSpinning;
                                 wasSpinning = spinning;
                                 if (playing) {
                                   walking += d.player->moveY > 0 || d.player->moveKeyY > 0;
                                   turning += d.player->rotate != 0 || d.player->rotateKey != 0;
                                 }
                                 if (!pictured && aim && aim->close) {
                                   pictured = true;
                                   PushKey(SDL_SCANCODE_F12, true);
                                   PushKey(SDL_SCANCODE_F12, false);
                                 }
                               });
  hands->End(s);
  const float warSeconds = float(s.frames() - warStart) * kFrame;
  ASSERT_TRUE(over) << "the war did not end in 180 s";
  ASSERT_EQ(d.gameStatus, EGameStatus::WIN) << "the war was lost";
  EXPECT_GE(spins, 2) << "the warrior's attack (the spin) hardly ever started";
  EXPECT_GT(walking, 0) << "the warrior never walked forward";
  EXPECT_GT(turning, 0) << "the warrior never turned";
  if (GetParam() == EWay::Touch) {
    EXPECT_GE(hands->tapsWhileHolding, 2) << "Spin was not tapped with a thumb on the pad";
  }
  s.Frames(2);
  ASSERT_TRUE(d.pnlResult->activeSelf());
  EXPECT_EQ(d.lblResult->text, "WIN");
  EXPECT_EQ(d.gameData.warLevel, 2);

  // The picture F12 took mid-war; kept where HORNFALL_SHOTS_DIR names.
  ASSERT_TRUE(pictured) << "the warrior never came close to an enemy";
  const std::filesystem::path shot = s.game().lastScreenshot();
  ASSERT_FALSE(shot.empty()) << "F12 wrote no picture";
  EXPECT_GT(std::filesystem::file_size(shot), 10000u) << "the war's picture is nearly empty";
  if (const char* keep = std::getenv("HORNFALL_SHOTS_DIR")) {
    std::error_code ec;
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / ("war-" + NameOf(GetParam()) + ".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "HORNFALL_SHOTS_DIR: " << ec.message();
  }

  // OK (and the ad that may follow it): back in the village.
  hands->Press(s, "btOk");
  const bool ad = CloseAnyAd(s, *hands, 3);
  EXPECT_TRUE(d.isCrowdMode) << "OK did not lead back to the village";
  EXPECT_EQ(d.gameStatus, EGameStatus::PLAYING);
  EXPECT_FALSE(d.pnlResult->activeSelf());
  EXPECT_FALSE(s.Shown("btAdClose")) << "an ad stayed over the village";
  if (GetParam() == EWay::MouseAndKeyboard) {
    // Back in the village the keyboard walks the leader too: W as the up arrow.
    const Vec3 before = d.player->transform().position();
    PushKey(SDL_SCANCODE_W, true);
    s.Frames(int(1.5f / kFrame));
    PushKey(SDL_SCANCODE_W, false);
    s.Frame();
    EXPECT_GT(test::FlatDistance(d.player->transform().position(), before), 0.5f) << "W did not walk the leader";
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("[ %s ] %d window frames (war %.1f s of game time, %d spins%s), %.1f s\n", NameOf(GetParam()).c_str(),
              s.frames(), double(warSeconds), spins, ad ? ", an ad closed after OK" : "", wall);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowPlay, ::testing::Values(EWay::MouseAndKeyboard, EWay::Controller, EWay::Touch),
                         [](const auto& info) {
                           std::string n = NameOf(info.param);
                           std::erase(n, '-');
                           return n;
                         });

}  // namespace
}  // namespace hf
