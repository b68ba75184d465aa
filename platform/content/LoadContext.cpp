/*
 * Collects the links between objects while a load builds its trees, and settles them once the
 * objects exist. A reference goes into mPending with the root of the tree it was read in, a later
 * step goes into mAfter. Finish works through the first queue, then the second, and stops at the
 * first error. Lookup does the name search for both Finish and FindObject, over root lists that
 * this code only reads.
 */
#include "platform/content/LoadContext.h"

#include "platform/audio/SynthClips.h"
#include "platform/core/Scene.h"

namespace hf {
namespace {

/// `obj` if it is named `name`, else its first descendant so named.
GameObject* FindInTree(GameObject& obj, std::string_view name) {
  if (obj.name == name) return &obj;
  return obj.FindDescendant(name);
}

}  // namespace

LoadContext::LoadContext(Scene& scene, const ContentRegistry* registry, uint64_t clipSeed)
    : mScene(scene), mRegistry(registry), mClipSeed(clipSeed) {}

void LoadContext::ResolveObject(const JsonReader& reference, std::function<void(GameObject&)> assign) {
  ResolveObjectChecked(reference, [assign = std::move(assign)](GameObject& obj) {
    assign(obj);
    return Status::Ok();
  });
}

void LoadContext::ResolveObjectChecked(const JsonReader& reference, std::function<Status(GameObject&)> assign) {
  if (reference.AsName().empty()) return;  // the reader recorded the error
  // mRoot is stored now because another tree may be under construction by the time Finish runs,
  // and the search must start in the tree that holds the reference.
  mPending.push_back({reference, mRoot, std::move(assign)});
}

void LoadContext::AfterLoad(std::function<Status()> step) { mAfter.push_back(std::move(step)); }

std::shared_ptr<const AudioClip> LoadContext::Clip(const JsonReader& name) const {
  const std::string text = name.AsName();
  if (text.empty()) return nullptr;
  auto clip = SynthClips::Get(text, mClipSeed);
  if (!clip) {
    std::string known;
    for (const std::string& n : SynthClips::Names()) known += (known.empty() ? "" : ", ") + n;
    name.Fail("no clip named \"" + text + "\" (clips: " + known + ")");
  }
  return clip;
}

// Only the first part of a path is searched through whole trees. "Tank/Turret/Gun" takes the first
// Tank found, then its child Turret, then Gun. If that Tank has no Turret the result is null, and
// no other Tank is tried.
GameObject* LoadContext::Lookup(std::string_view reference, GameObject* from) const {
  const size_t slash = reference.find('/');
  const std::string_view first = reference.substr(0, slash);
  GameObject* found = from ? FindInTree(*from, first) : nullptr;
  for (size_t i = 0; !found && i < mRoots.size(); ++i)
    if (mRoots[i] != from) found = FindInTree(*mRoots[i], first);
  if (!found || slash == std::string_view::npos) return found;
  std::string_view rest = reference.substr(slash + 1);
  while (found && !rest.empty()) {
    const size_t next = rest.find('/');
    found = found->FindChild(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
  }
  return found;
}

GameObject* LoadContext::FindObject(std::string_view reference) const { return Lookup(reference, mRoot); }

GameObject* LoadContext::FindTemplate(std::string_view name) const {
  for (GameObject* t : mTemplates)
    if (t->name == name) return t;
  return nullptr;
}

Status LoadContext::Finish() {
  // Index loops: a step may add references or steps of its own.
  for (size_t i = 0; i < mPending.size(); ++i) {
    // A copy, because assign may queue another reference, and growing mPending would move the
    // entry being used.
    const Pending p = mPending[i];
    const std::string name = p.reference.AsString();
    GameObject* target = Lookup(name, p.from);
    if (!target) return p.reference.Fail("no object named \"" + name + "\" in this load");
    if (Status s = p.assign(*target); !s) return s;
  }
  mPending.clear();
  for (size_t i = 0; i < mAfter.size(); ++i) {
    const auto step = mAfter[i];
    if (Status s = step(); !s) return s;
  }
  mAfter.clear();
  return Status::Ok();
}

}  // namespace hf
