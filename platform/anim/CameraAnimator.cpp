/*
 * Each frame adds scaled time to mElapsed, samples the keyed path at that time and writes the pose
 * to the object's transform. Restart and Update both go through Apply, which tidies the keys
 * before Sample relies on their order, so keys may be edited between frames.
 */
#include "platform/anim/CameraAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace hf {

namespace {

/// Cubic Hermite between p0 and p1 over a segment of `h` seconds, tangents in units per second.
Vec3 Hermite(Vec3 p0, Vec3 v0, Vec3 p1, Vec3 v1, float h, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are per second while s runs 0 to 1, hence the factor h. At s = 0.5 the weights are
  // 0.5, 0.125, 0.5 and -0.125.
  return h00 * p0 + h10 * h * v0 + h01 * p1 + h11 * h * v1;
}

/// Catmull-Rom tangent at key i of a path with uneven key spacing [units per second].
Vec3 Tangent(const std::vector<CameraKey>& k, size_t i) {
  const size_t last = k.size() - 1;
  // End keys stand in for their missing neighbour, giving a one-sided slope. With x = 0, 2, 9 at
  // times 0, 1, 3 the tangents are 2, 3 and 3.5.
  const size_t a = i == 0 ? 0 : i - 1;
  const size_t b = i == last ? last : i + 1;
  const float dt = k[b].time - k[a].time;
  if (dt <= 1e-6f) return Vec3(0);
  return (k[b].position - k[a].position) / dt;
}

}  // namespace

float CameraAnimator::length() const {
  float last = 0;
  for (const CameraKey& k : keys)
    if (std::isfinite(k.time)) last = std::max(last, k.time);
  return last;
}

void CameraAnimator::TidyKeys() {
  // Has to precede the sort, since a NaN time would break its ordering.
  std::erase_if(keys, [](const CameraKey& k) { return !std::isfinite(k.time); });
  const auto byTime = [](const CameraKey& a, const CameraKey& b) { return a.time < b.time; };
  if (!std::is_sorted(keys.begin(), keys.end(), byTime)) std::stable_sort(keys.begin(), keys.end(), byTime);
}

void CameraAnimator::Restart() {
  mElapsed = 0;
  Apply();
}

float CameraAnimator::NormalizedTime() const {
  const float total = length();
  // Avoids dividing by zero and reads as finished from the first frame.
  if (total <= 1e-6f) return 1.0f + float(mElapsed);
  return float(mElapsed / double(total));
}

CameraKey CameraAnimator::Sample(float time) const {
  const std::vector<CameraKey>& k = keys;
  if (k.empty()) return CameraKey{time, transform().position(), transform().rotation()};
  if (time <= k.front().time) return CameraKey{time, k.front().position, k.front().rotation};
  if (time >= k.back().time) return CameraKey{time, k.back().position, k.back().rotation};
  // Among keys sharing a time the last one starts the segment: with times 0, 2, 2, 5, time 2 gives
  // i = 2. The checks above guarantee that a later key exists.
  size_t i = 0;
  while (i + 1 < k.size() && k[i + 1].time <= time) ++i;
  const CameraKey& a = k[i];
  const CameraKey& b = k[i + 1];
  const float h = b.time - a.time;
  const float s = h > 1e-6f ? std::clamp((time - a.time) / h, 0.0f, 1.0f) : 1.0f;
  CameraKey out;
  out.time = time;
  out.position = smooth ? Hermite(a.position, Tangent(k, i), b.position, Tangent(k, i + 1), h, s)
                        : Lerp(a.position, b.position, s);
  out.rotation = Slerp(a.rotation, b.rotation, s);
  return out;
}

void CameraAnimator::Apply() {
  TidyKeys();
  if (keys.empty()) return;
  const CameraKey pose = Sample(float(mElapsed));
  transform().SetPositionAndRotation(pose.position, pose.rotation);
}

void CameraAnimator::Update(float dt) {
  // The negated test also rejects a NaN dt, which would otherwise spoil mElapsed until the next
  // Restart.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  const float rate = std::isfinite(speed) && speed > 0 ? speed : 0.0f;
  mElapsed += double(dt) * double(rate);
  Apply();
}

}  // namespace hf
