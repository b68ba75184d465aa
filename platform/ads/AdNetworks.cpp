/*
 * Binds the three network cores to a scene and releases them again. Attach finds or adds the
 * dispatcher, builds the ad canvas, then gives each core the dispatcher's queue, the overlay and
 * its frame clock. Detach undoes the core bindings when the current overlay goes.
 */
#include "platform/ads/AdNetworks.h"

#include "platform/ads/AdOverlay.h"
#include "platform/core/Scene.h"
#include "platform/system/MainThreadDispatcher.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hf {

AdNetworks::AdNetworks(const AdNetworkSettings& settings)
    : mSettings(settings), mPrimary(settings), mSecondary(settings), mTertiary(settings) {}

AdNetworks::~AdNetworks() = default;

AdOverlay& AdNetworks::Attach(Scene& scene) {
  MainThreadDispatcher* dispatcher = scene.GetService<MainThreadDispatcher>();
  if (!dispatcher) dispatcher = &scene.AddService<MainThreadDispatcher>();
  GameObject& canvasObject = scene.CreateObject("adCanvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.sortingOrder = kAdCanvasSortingOrder;
  canvasObject.AddComponent<RectTransform>();
  auto& overlay = canvasObject.AddComponent<AdOverlay>();
  // The overlay becomes a co-owner, so the networks outlast it. This object must itself be held by
  // a shared_ptr, or shared_from_this throws.
  overlay.networks = shared_from_this();
  mDispatcher = dispatcher;
  for (AdNetworkCore* core : {&mPrimary.core(), &mSecondary.core(), &mTertiary.core()}) {
    core->AttachStage(dispatcher->queue(), &overlay);
    dispatcher->AddClockListener(*core);
  }
  return overlay;
}

void AdNetworks::Detach(AdOverlay& overlay) {
  // Attach treats the cores alike, so the primary one stands for all three here.
  if (mPrimary.core().overlay() != &overlay) return;
  for (AdNetworkCore* core : {&mPrimary.core(), &mSecondary.core(), &mTertiary.core()}) {
    core->DetachStage(&overlay);
    if (mDispatcher) mDispatcher->RemoveClockListener(*core);
  }
  mDispatcher = nullptr;
}

}  // namespace hf
