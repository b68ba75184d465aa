// Builds small UI trees in code for the UI tests.
#pragma once

#include <string>

#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hf::test {

/// A canvas root on a screen of `width` x `height` pixels.
inline GameObject& MakeCanvas(Scene& scene, int width = 1920, int height = 1080, float match = 0.5f) {
  Input* input = scene.GetService<Input>();
  if (!input) input = &scene.AddService<Input>();
  (void)input->SetScreenSize(width, height);
  GameObject& root = scene.CreateObject("Canvas");
  root.AddComponent<Canvas>().matchWidthOrHeight = match;
  return root;
}

/// A child rectangle: anchors both at `anchor`, pivot at the centre, `size` at `position` from the anchor.
inline RectTransform& AddRect(GameObject& parent, std::string name, Vec2 size, Vec2 position,
                              Vec2 anchor = {0, 0}, Vec2 pivot = {0.5f, 0.5f}) {
  GameObject& obj = parent.scene().CreateObject(std::move(name), &parent);
  auto& rt = obj.AddComponent<RectTransform>();
  rt.anchorMin = anchor;
  rt.anchorMax = anchor;
  rt.pivot = pivot;
  rt.sizeDelta = size;
  rt.anchoredPosition = position;
  return rt;
}

/// A rectangle that fills its parent.
inline RectTransform& AddStretched(GameObject& parent, std::string name) {
  GameObject& obj = parent.scene().CreateObject(std::move(name), &parent);
  auto& rt = obj.AddComponent<RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.sizeDelta = {0, 0};
  return rt;
}

}  // namespace hf::test
