#include "game/director/SpawnPlacer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <tuple>

#include "game/units/Formation.h"
#include "platform/nav/NavMesh.h"

namespace hf {

namespace {

/// Edge of the square cells IsClear looks in: longer than the diagonal of the clearance box, so a squad
/// that is not clear of a pose stands in the pose's cell or one of its eight neighbours [world units].
constexpr float kClearCell = 7.0f;
static_assert(kClearCell * kClearCell > kSquadClearDepth * kSquadClearDepth + kSquadClearWidth * kSquadClearWidth);
static_assert(kSquadPlaceWidth > kSquadClearWidth && kSpawnSetBack > kSquadClearDepth,
              "neighbouring places of the field's grid stand clear of each other");
/// The field's grid reaches at most this many places from point 0 each way along its axes.
constexpr int64_t kMaxGridReach = 1024;
/// Spacing of the samples that tell whether the ground between two places is mesh all the way [world
/// units]: closer than the narrowest gap in a mesh, which is a wall's thickness and an agent's width.
constexpr float kGapSample = 0.5f;

/// A pose's facing and right hand, level.
struct Axes {
  Vec3 forward;
  Vec3 right;
};

Axes LevelAxes(Quat rotation) {
  Vec3 f = Rotate(rotation, kForward);
  f.y = 0;
  const float len = glm::length(f);
  f = len > 1e-4f ? f / len : kForward;
  return {f, Vec3(f.z, 0, -f.x)};
}

int64_t CellOf(float v) { return int64_t(std::floor(v / kClearCell)); }

Vec3 Centre(const std::vector<SpawnPose>& poses) {
  Vec3 sum(0);
  for (const SpawnPose& p : poses) sum += p.position;
  return sum / float(poses.size());
}

}  // namespace

SpawnPlacer::SpawnPlacer(std::vector<SpawnPose> points, const NavMesh* field, std::vector<SpawnPose> opponents)
    : mPoints(std::move(points)), mOpponents(std::move(opponents)), mField(field), mBases(mPoints.size()) {}

uint64_t SpawnPlacer::CellKey(int64_t x, int64_t z) {
  return (uint64_t(uint32_t(int32_t(x))) << 32) | uint64_t(uint32_t(int32_t(z)));
}

void SpawnPlacer::Occupy(const SpawnPose& pose) {
  mCells[CellKey(CellOf(pose.position.x), CellOf(pose.position.z))].push_back(uint32_t(mPlaced.size()));
  mPlaced.push_back(pose);
}

bool SpawnPlacer::IsClear(const SpawnPose& pose) const {
  const Axes a = LevelAxes(pose.rotation);
  const int64_t cx = CellOf(pose.position.x), cz = CellOf(pose.position.z);
  for (int64_t x = cx - 1; x <= cx + 1; ++x) {
    for (int64_t z = cz - 1; z <= cz + 1; ++z) {
      const auto it = mCells.find(CellKey(x, z));
      if (it == mCells.end()) continue;
      for (uint32_t i : it->second) {
        const Vec3 d = mPlaced[i].position - pose.position;
        if (std::abs(glm::dot(d, a.forward)) < kSquadClearDepth && std::abs(glm::dot(d, a.right)) < kSquadClearWidth)
          return false;
      }
    }
  }
  return true;
}

std::optional<float> SpawnPlacer::FieldHeight(const SpawnPose& pose) const {
  if (!mField) return std::nullopt;
  const std::optional<float> ground = mField->SampleHeight(pose.position);
  if (!ground) return std::nullopt;
  const Axes a = LevelAxes(pose.rotation);
  const Vec3 leader(pose.position.x, *ground, pose.position.z);
  const float climb = mField->settings().agentMaxClimb;
  // The followers start on their places behind the leader at his height: each place must be on the
  // mesh (not in a tree or a rock), on ground within a step of his.
  for (int k = 0; k < kFormationSlots; ++k) {
    const std::optional<float> h = mField->SampleHeight(FormationBackSlot(k, leader, a.forward, a.right));
    if (!h || std::abs(*h - *ground) > climb) return std::nullopt;
  }
  return *ground;
}

bool SpawnPlacer::Joined(Vec3 from, Vec3 to) const {
  const Vec3 d = to - from;
  const int n = int(std::ceil(std::hypot(d.x, d.z) / kGapSample));
  for (int k = 1; k < n; ++k)
    if (!mField->SampleHeight(from + d * (float(k) / float(n)))) return false;
  return true;
}

std::optional<SpawnPose> SpawnPlacer::Walk(size_t base) {
  const SpawnPose& point = mPoints[base];
  BaseState& s = mBases[base];
  SpawnPose pose = point;
  const Vec3 back = -Rotate(point.rotation, kForward);
  Vec3 previous = point.position;
  // Enough steps to pass behind every squad placed so far, so the search always ends.
  const size_t maxSteps = mPlaced.size() + 2;
  for (size_t step = 1; step <= maxSteps; ++step) {
    pose.position = point.position + back * (kSpawnSetBack * float(step));
    // The line of set-backs stays on the field while the ground from the point to here is mesh.
    if (mField && step > s.lineSteps) {
      if (!Joined(previous, pose.position) || !mField->SampleHeight(pose.position)) return std::nullopt;
      s.lineSteps = step;
    }
    previous = pose.position;
    if (!IsClear(pose)) continue;
    if (!mField) return pose;
    const std::optional<float> ground = FieldHeight(pose);
    if (!ground) return std::nullopt;  // the line has run off the field
    pose.position.y = *ground;
    return pose;
  }
  if (!mField) return pose;
  return std::nullopt;
}

Vec3 SpawnPlacer::GridPlace(int64_t i, int64_t j, float y) const {
  Vec3 p = mGrid.origin + mGrid.right * (kSquadPlaceWidth * float(i)) - mGrid.forward * (kSpawnSetBack * float(j));
  p.y = y;
  return p;
}

void SpawnPlacer::StartGrid() {
  Grid& g = mGrid;
  g.started = true;
  g.complete = true;
  if (!mField || mPoints.empty()) return;
  const SpawnPose& p0 = mPoints[0];
  const Axes a = LevelAxes(p0.rotation);
  g.origin = p0.position, g.forward = a.forward, g.right = a.right;
  auto gridOf = [&](Vec3 p) {
    const Vec3 d = p - g.origin;
    return std::pair<float, float>(glm::dot(d, g.right) / kSquadPlaceWidth, -glm::dot(d, g.forward) / kSpawnSetBack);
  };
  // The grid spans the mesh's bounds.
  float iMin = std::numeric_limits<float>::max(), iMax = -iMin, jMin = iMin, jMax = -iMin;
  const Vec3 lo = mField->boundsMin(), hi = mField->boundsMax();
  for (const Vec3 corner : {Vec3(lo.x, 0, lo.z), Vec3(lo.x, 0, hi.z), Vec3(hi.x, 0, lo.z), Vec3(hi.x, 0, hi.z)}) {
    const auto [i, j] = gridOf(Vec3(corner.x, g.origin.y, corner.z));
    iMin = std::min(iMin, i), iMax = std::max(iMax, i), jMin = std::min(jMin, j), jMax = std::max(jMax, j);
  }
  g.i0 = std::max<int64_t>(int64_t(std::floor(iMin)), -kMaxGridReach);
  g.i1 = std::min<int64_t>(int64_t(std::ceil(iMax)), kMaxGridReach);
  g.j0 = std::max<int64_t>(int64_t(std::floor(jMin)), -kMaxGridReach);
  g.j1 = std::min<int64_t>(int64_t(std::ceil(jMax)), kMaxGridReach);
  if (g.i1 < g.i0 || g.j1 < g.j0) return;
  g.seen.assign(size_t((g.i1 - g.i0 + 1) * (g.j1 - g.j0 + 1)), 0);
  g.complete = false;

  // Which places are the side's own: behind its front line, and nearer its points than the opponents'.
  g.front = -std::numeric_limits<float>::max();
  for (const SpawnPose& p : mPoints) g.front = std::max(g.front, glm::dot(p.position - g.origin, g.forward));
  if (!mOpponents.empty()) {
    const Vec3 own = Centre(mPoints), other = Centre(mOpponents);
    g.towardOwn = Vec3(own.x - other.x, 0, own.z - other.z);
    g.middle = (own + other) * 0.5f;
  }
  for (const SpawnPose& p : mPoints) {
    const auto [u, v] = gridOf(p.position);
    const int64_t i = int64_t(std::lround(u)), j = int64_t(std::lround(v));
    if (i < g.i0 || i > g.i1 || j < g.j0 || j > g.j1) continue;
    uint8_t& seen = g.seen[size_t((j - g.j0) * (g.i1 - g.i0 + 1) + (i - g.i0))];
    if (seen || !Joined(p.position, GridPlace(i, j, p.position.y))) continue;
    seen = 1;
    g.queue.push_back({i, j, p.position.y});
  }
}

void SpawnPlacer::Explore(bool beyond) {
  Grid& g = mGrid;
  if (g.complete) return;
  if (beyond) {
    g.queue.insert(g.queue.end(), g.beyond.begin(), g.beyond.end());
    g.beyond.clear();
  }
  const int64_t width = g.i1 - g.i0 + 1;
  constexpr float kOnLine = 0.01f;
  const Quat facing = mPoints[0].rotation;
  while (!g.queue.empty()) {
    const Grid::Visit v = g.queue.front();
    g.queue.pop_front();
    SpawnPose pose{GridPlace(v.i, v.j, v.y), facing};
    const std::optional<float> ground = FieldHeight(pose);
    if (!ground) continue;
    pose.position.y = *ground;
    const bool ownHalf = glm::dot(pose.position - g.middle, g.towardOwn) >= 0;
    const bool behind = glm::dot(pose.position - g.origin, g.forward) <= g.front + kOnLine;
    mPlaces.push_back({pose.position, uint8_t(!ownHalf ? 2 : behind ? 0 : 1)});
    // On to the neighbours the ground joins this place to (not across a gap or onto other ground).
    for (const auto& [di, dj] : {std::pair<int64_t, int64_t>(1, 0), {-1, 0}, {0, 1}, {0, -1}}) {
      const int64_t i = v.i + di, j = v.j + dj;
      if (i < g.i0 || i > g.i1 || j < g.j0 || j > g.j1) continue;
      uint8_t& seen = g.seen[size_t((j - g.j0) * width + (i - g.i0))];
      if (seen) continue;
      const Vec3 next = GridPlace(i, j, *ground);
      if (!Joined(pose.position, next)) continue;
      seen = 1;
      const bool across = glm::dot(next - g.middle, g.towardOwn) < 0;
      if (across && !beyond) g.beyond.push_back({i, j, *ground});
      else g.queue.push_back({i, j, *ground});
    }
  }
  g.complete = beyond || g.beyond.empty();
}

void SpawnPlacer::Extend(size_t base) {
  BaseState& s = mBases[base];
  if (s.sorted == 0) {
    const Axes mine = LevelAxes(mPoints[base].rotation);
    s.ownAxes = glm::dot(mine.forward, mGrid.forward) < 0.9999f;
  }
  if (s.sorted == mPlaces.size()) return;
  const Vec3 at = mPoints[base].position;
  std::vector<std::tuple<uint8_t, float, uint32_t>> keyed;
  keyed.reserve(mPlaces.size() - s.sorted);
  for (size_t k = s.sorted; k < mPlaces.size(); ++k) {
    const Vec3 d = mPlaces[k].position - at;
    keyed.emplace_back(mPlaces[k].tier, d.x * d.x + d.z * d.z, uint32_t(k));
  }
  std::sort(keyed.begin(), keyed.end());
  for (const auto& [tier, d2, k] : keyed) {
    s.order.push_back(k);
    if (tier < 2) ++s.ownPlaces;
  }
  s.sorted = mPlaces.size();
}

SpawnPose SpawnPlacer::FromGrid(size_t base) {
  if (!mGrid.started) {
    StartGrid();
    Explore(false);
  }
  SpawnPose pose = mPoints[base];
  BaseState& s = mBases[base];
  for (;;) {
    Extend(base);
    while (s.next < s.order.size()) {
      pose.position = mPlaces[s.order[s.next++]].position;
      if (IsClear(pose) && (!s.ownAxes || FieldHeight(pose))) return pose;
    }
    if (mGrid.complete) break;
    Explore(true);
  }
  ++mShared;
  if (mPlaces.empty()) return mPoints[base];  // no field around the points: the squad shares its point
  // The field is full: the places nearest the point in turn, in the side's own half while it has any.
  const size_t n = s.ownPlaces > 0 ? s.ownPlaces : s.order.size();
  pose.position = mPlaces[s.order[s.shared++ % n]].position;
  return pose;
}

std::optional<SpawnPose> SpawnPlacer::Place(size_t index) {
  if (mPoints.empty()) return std::nullopt;
  const size_t base = index % mPoints.size();
  SpawnPose pose = mPoints[base];
  if (index >= mPoints.size()) {
    BaseState& s = mBases[base];
    std::optional<SpawnPose> walked;
    if (!s.walkOff) walked = Walk(base);
    if (walked) {
      pose = *walked;
    } else {
      s.walkOff = true;
      pose = FromGrid(base);
    }
  }
  Occupy(pose);
  return pose;
}

}  // namespace hf
