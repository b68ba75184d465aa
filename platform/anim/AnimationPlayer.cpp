#include "platform/anim/AnimationPlayer.h"

#include <cmath>

namespace hf {

namespace {

/// The first eight bytes of `name`, zero-filled.
uint64_t NameHead(std::string_view name) {
  uint64_t head = 0;
  for (size_t i = 0; i < name.size() && i < 8; ++i) head |= uint64_t(uint8_t(name[i])) << (8 * i);
  return head;
}

}  // namespace

bool AnimationPlayer::AddClip(AnimClip clip) {
  if (clip.name.empty()) return false;
  if (!std::isfinite(clip.length) || clip.length < kMinClipLength) clip.length = kMinClipLength;
  const int existing = IndexOf(clip.name);
  if (existing >= 0) {
    mClips[size_t(existing)] = std::move(clip);
    if (existing == mCurrent) TakeCurrent();
    return true;
  }
  mClips.push_back(std::move(clip));
  return true;
}

int AnimationPlayer::IndexOf(std::string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < mClips.size(); ++i)
    if (mClips[i].name == name) return int(i);
  return -1;
}

const AnimClip* AnimationPlayer::FindClip(std::string_view name) const {
  const int i = IndexOf(name);
  return i >= 0 ? &mClips[size_t(i)] : nullptr;
}

bool AnimationPlayer::IsCurrent(std::string_view name) const {
  // Clip names are unique and never empty, so the current clip is the one IndexOf would find. Asked several
  // times a frame: the size and first bytes kept with the player settle names of up to eight bytes.
  if (mCurrent < 0 || name.size() != mCurrentNameSize || NameHead(name) != mCurrentNameHead) return false;
  return name.size() <= 8 || mClips[size_t(mCurrent)].name == name;
}

bool AnimationPlayer::Play(std::string_view name) {
  if (mPlaying && IsCurrent(name)) return true;  // already playing: keep its place (asked every frame)
  const int i = IndexOf(name);
  if (i < 0) return false;
  mCurrent = i;
  TakeCurrent();
  mPlaying = true;
  mTime = 0;
  return true;
}

void AnimationPlayer::TakeCurrent() {
  const AnimClip& clip = mClips[size_t(mCurrent)];
  mCurrentLength = double(clip.length);
  mCurrentLoops = clip.loop;
  mCurrentNameSize = uint32_t(clip.name.size());
  mCurrentNameHead = NameHead(clip.name);
}

void AnimationPlayer::Stop() {
  mCurrent = -1;
  mPlaying = false;
  mTime = 0;
}

bool AnimationPlayer::IsPlaying(std::string_view name) const { return mPlaying && IsCurrent(name); }

float AnimationPlayer::NormalizedTime(std::string_view name) const {
  if (!IsCurrent(name)) return 0;
  if (!mPlaying) return 1;  // a one-shot that ran to its end
  return float(mTime / mCurrentLength);
}

float AnimationPlayer::currentTime() const {
  if (mCurrent < 0) return 0;
  const AnimClip& clip = mClips[size_t(mCurrent)];
  if (clip.loop) return float(std::fmod(mTime, double(clip.length)));
  return float(mTime);
}

void AnimationPlayer::Update(float dt) {
  if (mCurrent < 0 || !mPlaying) return;
  const float rate = std::isfinite(speed) && speed > 0 ? speed : 0.0f;
  if (!(dt > 0) || !std::isfinite(dt)) return;
  mTime += double(dt) * double(rate);
  if (!mCurrentLoops && mTime >= mCurrentLength) {
    mTime = mCurrentLength;
    mPlaying = false;
  }
}

}  // namespace hf
