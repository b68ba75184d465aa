// The HUD's per-event and per-frame costs in a scene as full as a war: hit tests, a tap on a button,
// a drag on the background, the draw list, and loading the layout.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/content/UiLayoutLoader.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiDrawList.h"

using namespace hf;

namespace {

constexpr int kWorldObjects = 3000;  ///< units, body parts and props of a large war

// Has no step of its own; two on each of the 3000 objects add 6000 components to the scene.
struct Plain : ComponentT<Plain> {};
struct Background : ComponentT<Background>, IPointerHandler {
  int drags = 0;
  void OnDrag(const PointerEventData&) override { ++drags; }
};

/// A scene with the HUD loaded and the war HUD shown, plus many world objects.
struct HudScene {
  Scene scene;
  EventSystem& events = scene.AddService<EventSystem>(scene);
  UiLayout layout;
  Background* background = nullptr;
  HudScene() {
    scene.AddService<Input>();
    Result<UiLayout> loaded = LoadUiLayout(scene, std::string(HORNFALL_SOURCE_DIR) + "/content/ui/hud.json");
    // A constructor has no benchmark state to mark as skipped, and the lines below dereference the
    // layout root, so a failed load ends the process.
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().c_str());
      std::abort();
    }
    layout = loaded.value();
    FindObjectByName(*layout.root, "pnlMain")->SetActive(false);
    FindObjectByName(*layout.root, "pnlGame")->SetActive(true);
    background = &layout.root->AddComponent<Background>();
    events.SetBackgroundHandler(background);
    for (int i = 0; i < kWorldObjects; ++i) {
      GameObject& o = scene.CreateObject("unit");
      o.AddComponent<Plain>();
      o.AddComponent<Plain>();
    }
  }
};

void BM_RaycastBackground(benchmark::State& state) {
  HudScene hud;
  for (auto _ : state) benchmark::DoNotOptimize(hud.events.Raycast({960, 700}));
}
BENCHMARK(BM_RaycastBackground);

void BM_TapButton(benchmark::State& state) {
  HudScene hud;
  RectTransform* atk = FindByName<RectTransform>(*hud.layout.root, "btAtk");
  // Read once before timing, so the button has to stay in place for the whole run.
  const Vec2 at = atk->screenPosition();
  int clicks = 0;
  atk->gameObject().GetComponent<UiButton>()->onClick.AddListener([&] { ++clicks; });
  for (auto _ : state) {
    hud.events.PointerDown(0, at);
    hud.events.PointerUp(0, at);
  }
  // Each down and up pair must give exactly one click. Without this check, taps that landed
  // elsewhere would still produce a plausible time.
  if (clicks != int(state.iterations())) state.SkipWithError("a tap missed the button");
}
BENCHMARK(BM_TapButton);

void BM_DragBackground(benchmark::State& state) {
  HudScene hud;
  // The pointer goes down once and is never released, so every move in the loop belongs to the
  // same press.
  hud.events.PointerDown(0, {400, 400});
  float x = 400;
  for (auto _ : state) {
    // From 400 the pointer advances by 3 until it reaches 901 after 167 moves; the next move jumps
    // back to 400, which keeps x bounded in a run of any length.
    x = x > 900 ? 400 : x + 3;
    hud.events.PointerMove(0, {x, 420});
  }
  benchmark::DoNotOptimize(hud.background->drags);
}
BENCHMARK(BM_DragBackground);

void BM_DrawList(benchmark::State& state) {
  HudScene hud;
  size_t items = 0;
  // Overwritten in each iteration, so the counter is the length of the last list and not a total.
  for (auto _ : state) items = BuildUiDrawList(hud.scene).size();
  state.counters["items"] = double(items);
}
BENCHMARK(BM_DrawList);

void BM_LoadHudLayout(benchmark::State& state) {
  for (auto _ : state) {
    // A new scene for each load keeps layouts from piling up; its construction and destruction are
    // therefore part of the measured time.
    Scene scene;
    Result<UiLayout> loaded = LoadUiLayout(scene, std::string(HORNFALL_SOURCE_DIR) + "/content/ui/hud.json");
    if (!loaded) state.SkipWithError(loaded.error().c_str());
  }
}
BENCHMARK(BM_LoadHudLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
