/*
 * Turns one block of a content file into one engine component on an object. BuildEngineComponent
 * picks a builder by kind; the builder adds the component first and then reads fields over the
 * defaults the component came with. A bad field is recorded in the reader, which goes on handing
 * out placeholder values, so checks that compare fields ask b.ok() first and the builder ends by
 * returning the recorded status. A failed builder leaves its half-filled component on the object.
 * Builders do not look for unknown fields; they only mark the ones they read.
 */
#include "platform/content/EngineComponents.h"

#include <cmath>
#include <limits>

#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/LoadContext.h"
#include "platform/content/StaticGeometry.h"
#include "platform/core/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/core/ModelDesc.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/TriggerVolume.h"

namespace hf {
namespace {

constexpr float kMaxSize = 100000;            ///< largest length a block may give [world units]
// 4096 × 4096 = 16,777,216, the product of the upper limits BuildTerrain gives for columns and
// rows.
constexpr int kMaxTerrainPoints = 4096 * 4096;  ///< grid points a terrain may have
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A positive length read from `key`, or `fallback` when absent.
float Length(const JsonReader& b, std::string_view key, float fallback) {
  return b.Range(key, b.Float(key, fallback), 1e-4f, kMaxSize);
}

/// A box's full size from "size", each side above 0.
Vec3 BoxSize(const JsonReader& b, Vec3 fallback) {
  const Vec3 s = b.Vector3("size", fallback);
  // The reader only ensures finite numbers, so both limits are tested here: [2, 0, 1] is refused
  // for its flat side. After an earlier error s may hold placeholder zeros, which b.ok() keeps
  // from being judged.
  if (b.ok() && !(s.x > 0 && s.y > 0 && s.z > 0 && s.x <= kMaxSize && s.y <= kMaxSize && s.z <= kMaxSize))
    b.FailAt("size", "every side must be above 0 (and at most 100000)");
  return s;
}

/// Capsule radius and height, the height covering both caps.
void Capsule(const JsonReader& b, float& radius, float& height) {
  radius = Length(b, "radius", radius);
  height = Length(b, "height", height);
  // Radius 0.5 needs a height of at least 1, which is a plain ball. The incoming values serve as
  // defaults, so a block that raises only the radius is measured against the default height and
  // may fail here.
  if (b.ok() && height < 2 * radius) b.FailAt("height", "a capsule is at least twice its radius tall");
}

template <class T>
T& Add(GameObject& obj, const JsonReader& b) {
  T& c = obj.AddComponent<T>();
  // The builders of static shapes add StaticGeometry directly instead of coming through here, so
  // "enabled" is not a field of their blocks.
  c.enabled = b.Bool("enabled", true);
  return c;
}

Status BuildCamera(GameObject& obj, const JsonReader& b) {
  Camera& c = Add<Camera>(obj, b);
  c.fieldOfView = b.Range("fieldOfView", b.Float("fieldOfView", c.fieldOfView), 1, 179);
  c.nearClip = Length(b, "nearClip", c.nearClip);
  c.farClip = Length(b, "farClip", c.farClip);
  if (b.ok() && c.farClip <= c.nearClip) b.FailAt("farClip", "must be beyond nearClip");
  return b.status();
}

Status BuildAudioSource(GameObject& obj, const JsonReader& b, LoadContext& ctx) {
  AudioSource& a = Add<AudioSource>(obj, b);
  if (auto clip = b.Find("clip")) a.clip = ctx.Clip(*clip);
  a.loop = b.Bool("loop", false);
  a.volume = b.Range("volume", b.Float("volume", 1), 0, 1);
  a.spatial = b.Bool("spatial", a.spatial);
  a.minDistance = Length(b, "minDistance", a.minDistance);
  a.maxDistance = Length(b, "maxDistance", a.maxDistance);
  if (b.ok() && a.maxDistance <= a.minDistance) b.FailAt("maxDistance", "must be beyond minDistance");
  return b.status();
}

Status BuildAnimationPlayer(GameObject& obj, const JsonReader& b) {
  AnimationPlayer& p = Add<AnimationPlayer>(obj, b);
  if (auto clips = b.Find("clips")) {
    for (const JsonReader& c : clips->Elements()) {
      AnimClip clip;
      clip.name = c.Name("name");
      clip.length = c.Range("length", c.Float("length"), AnimationPlayer::kMinClipLength, 3600);
      clip.loop = c.Bool("loop", false);
      // Element readers share their error state with b, so this sees a failure in c. The reads
      // after the loop still run, but the first error is the one reported.
      if (!b.ok()) break;
      // Must come before AddClip, or the clip would find itself. Names have to be unique because
      // "play" picks a clip by name.
      if (p.FindClip(clip.name)) return c.FailAt("name", "clip \"" + clip.name + "\" is listed twice");
      p.AddClip(std::move(clip));
    }
  }
  p.speed = b.Range("speed", b.Float("speed", 1), 0, 100);
  if (auto play = b.Find("play")) {
    const std::string name = play->AsName();
    // Runs after the clips are added, since the name is looked up among them. With b.ok() tested
    // first, Play is not tried with the empty name a failed read returns.
    if (b.ok() && !p.Play(name)) return play->Fail("no clip named \"" + name + "\" in \"clips\"");
  }
  return b.status();
}

Status BuildCameraAnimator(GameObject& obj, const JsonReader& b) {
  CameraAnimator& a = Add<CameraAnimator>(obj, b);
  float last = -kInf;
  // "keys" is required: when it is absent, Child records "missing field" and Elements returns an
  // empty list, so the loop is skipped and the later checks leave that first error in place.
  for (const JsonReader& k : b.Child("keys").Elements()) {
    CameraKey key;
    key.time = k.Range("time", k.Float("time"), 0, 3600);
    key.position = k.Vector3("position");
    key.rotation = k.Rotation("rotation", QuatIdentity());
    if (!b.ok()) break;
    // Equal times are allowed: 0, 1, 1, 2 passes, while 0, 2, 1 fails at the third key. Starting
    // from minus infinity lets the first key pass.
    if (key.time < last) return k.FailAt("time", "keys must be in time order");
    last = key.time;
    a.keys.push_back(key);
  }
  if (b.ok() && a.keys.empty()) b.FailAt("keys", "a camera path needs at least one key");
  a.smooth = b.Bool("smooth", true);
  a.speed = b.Range("speed", b.Float("speed", 1), 0, 100);
  return b.status();
}

Status BuildCharacterMover(GameObject& obj, const JsonReader& b) {
  CharacterMover& m = Add<CharacterMover>(obj, b);
  Capsule(b, m.radius, m.height);
  m.center = b.Vector3("center", m.center);
  m.stepOffset = b.Range("stepOffset", b.Float("stepOffset", m.stepOffset), 0, kMaxSize);
  m.slopeLimit = b.Range("slopeLimit", b.Float("slopeLimit", m.slopeLimit), 0, 90);
  m.skinWidth = b.Range("skinWidth", b.Float("skinWidth", m.skinWidth), 0, 1);
  return b.status();
}

Status BuildBoxCollider(GameObject& obj, const JsonReader& b) {
  BoxCollider& c = Add<BoxCollider>(obj, b);
  c.center = b.Vector3("center", c.center);
  // Files give full sizes and the collider holds halves: [2, 4, 6] becomes 1, 2, 3. The default is
  // doubled before the read so that halving restores it when "size" is absent.
  c.halfExtents = BoxSize(b, c.halfExtents * 2.0f) * 0.5f;
  return b.status();
}

Status BuildCapsuleCollider(GameObject& obj, const JsonReader& b) {
  CapsuleCollider& c = Add<CapsuleCollider>(obj, b);
  c.center = b.Vector3("center", c.center);
  Capsule(b, c.radius, c.height);
  return b.status();
}

Status BuildTriggerVolume(GameObject& obj, const JsonReader& b) {
  TriggerVolume& t = Add<TriggerVolume>(obj, b);
  t.shape = b.Enum<EColliderShape>("shape", {{"box", EColliderShape::Box}, {"sphere", EColliderShape::Sphere},
                             {"capsule", EColliderShape::Capsule}});
  t.center = b.Vector3("center", t.center);
  // Only the chosen shape's fields are read, so the shape must be known first. A "radius" in a box
  // block stays unread, and Finish() on that block would report it as unknown.
  switch (t.shape) {
    case EColliderShape::Box: t.halfExtents = BoxSize(b, t.halfExtents * 2.0f) * 0.5f; break;
    case EColliderShape::Sphere: t.radius = Length(b, "radius", t.radius); break;
    case EColliderShape::Capsule: Capsule(b, t.radius, t.height); break;
  }
  return b.status();
}

Status BuildPhysicsBody(GameObject& obj, const JsonReader& b) {
  PhysicsBody& p = Add<PhysicsBody>(obj, b);
  p.velocity = b.Vector3("velocity", p.velocity);
  p.useGravity = b.Bool("useGravity", p.useGravity);
  return b.status();
}

Status BuildNavAgent(GameObject& obj, const JsonReader& b) {
  NavAgent& a = Add<NavAgent>(obj, b);
  a.radius = Length(b, "radius", a.radius);
  a.height = Length(b, "height", a.height);
  a.speed = b.Range("speed", b.Float("speed", a.speed), 0, 1000);
  a.acceleration = b.Range("acceleration", b.Float("acceleration", a.acceleration), 0, 10000);
  a.turnRate = b.Range("turnRate", b.Float("turnRate", a.turnRate), 0, 100000);
  a.updateRotation = b.Bool("updateRotation", a.updateRotation);
  return b.status();
}

Status BuildStaticBox(GameObject& obj, const JsonReader& b) {
  StaticGeometry& g = obj.AddComponent<StaticGeometry>();
  g.shape = EStaticShape::Box;
  g.size = BoxSize(b, g.size);
  g.center = b.Vector3("center", g.center);
  g.colour = b.ColourValue("colour", g.colour);
  g.look = b.String("look", "");
  return b.status();
}

Status BuildStaticCapsule(GameObject& obj, const JsonReader& b) {
  StaticGeometry& g = obj.AddComponent<StaticGeometry>();
  g.shape = EStaticShape::Capsule;
  Capsule(b, g.radius, g.height);
  // Read after Capsule because the default centre depends on the final height: a height of 3 puts
  // the centre at y = 1.5, so the capsule spans y = 0 to 3 and stands on the object's origin.
  g.center = b.Vector3("center", {0, g.height * 0.5f, 0});
  g.colour = b.ColourValue("colour", g.colour);
  g.look = b.String("look", "");
  return b.status();
}

Status BuildTerrain(GameObject& obj, const JsonReader& b) {
  StaticGeometry& g = obj.AddComponent<StaticGeometry>();
  g.shape = EStaticShape::Terrain;
  g.columns = b.Range("columns", b.Int("columns"), 2, 4096);
  g.rows = b.Range("rows", b.Int("rows"), 2, 4096);
  g.cellSize = Length(b, "cellSize", 1);
  g.colour = b.ColourValue("colour", {0.35f, 0.55f, 0.3f, 1});
  g.look = b.String("look", "");
  // Stop before the counts are used: they may be placeholders, and a negative one cast to size_t
  // would turn into a huge grid.
  if (!b.ok()) return b.status();
  const size_t count = size_t(g.columns) * size_t(g.rows);
  if (count > size_t(kMaxTerrainPoints)) return b.Fail("terrain grid too large");
  if (auto heights = b.Find("heights")) {
    // Read directly: a terrain may hold millions of heights.
    const Json& h = heights->json();
    if (!h.is_array()) return heights->Fail("expected an array of rows × columns numbers");
    // The heights form one flat array, not an array of rows: 3 columns and 2 rows need 6 numbers.
    if (h.size() != count)
      return heights->Fail("expected rows × columns = " + std::to_string(count) + " heights, found " +
                           std::to_string(h.size()));
    g.heights.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const Json& v = h[i];
      // A value that is not a number becomes NaN, so the one finite test below catches it together
      // with heights out of range.
      const double d = v.is_number() ? v.get<double>() : std::nan("");
      // The reader made for the message has an error state of its own, so b.ok() stays true and
      // the failure reaches the caller only through this return.
      if (!std::isfinite(d) || std::fabs(d) > kMaxSize)
        return JsonReader(v, b.file(), heights->path() + "/" + std::to_string(i)).Fail(
            v.is_number() ? "height out of range" : "expected a number, found " + std::string(JsonReader::TypeName(v)));
      g.heights[i] = float(d);
    }
  } else {
    // One height for the whole grid makes a flat terrain. "height" is read only when "heights" is
    // absent, so in a block with both it stays unread.
    g.heights.assign(count, b.Range("height", b.Float("height", 0), -kMaxSize, kMaxSize));
  }
  if (auto paths = b.Find("paths")) {
    for (const JsonReader& p : paths->Elements()) {
      GroundPath path;
      path.width = Length(p, "width", path.width);
      if (auto points = p.Find("points"))
        for (const JsonReader& point : points->Elements()) {
          const Vec2 xz = point.AsVec2();
          if (!(std::fabs(xz.x) <= kMaxSize && std::fabs(xz.y) <= kMaxSize)) return point.Fail("point out of range");
          path.points.push_back(xz);
        }
      // Comes before the count so that a malformed point is reported as such. A path without
      // "points" has no error yet and is caught by the count below.
      if (!b.ok()) return b.status();
      if (path.points.size() < 2) return p.Fail("a path needs at least two points");
      g.paths.push_back(std::move(path));
    }
  }
  return b.status();
}

Status BuildModel(GameObject& obj, const JsonReader& b) {
  ModelDesc& m = Add<ModelDesc>(obj, b);
  m.kind = b.Name("kind");
  m.style = b.String("style", "");
  m.body = b.ColourValue("body", m.body);
  m.trim = b.ColourValue("trim", m.trim);
  m.skin = b.ColourValue("skin", m.skin);
  m.metal = b.ColourValue("metal", m.metal);
  m.scale = b.Range("scale", b.Float("scale", 1), 0.01f, 100.0f);
  if (auto parts = b.Find("partsByChild")) {
    for (const auto& [part, child] : parts->Members()) {
      // Only names are stored; no child object is looked up here. Members() marks each key as
      // read, so part names are free and never count as unknown fields.
      m.partsByChild.emplace_back(part, child.AsName());
    }
  }
  return b.status();
}

}  // namespace

Status BuildEngineComponent(std::string_view kind, GameObject& obj, const JsonReader& block, LoadContext& context) {
  if (kind == "Camera") return BuildCamera(obj, block);
  if (kind == "AudioSource") return BuildAudioSource(obj, block, context);
  if (kind == "AnimationPlayer") return BuildAnimationPlayer(obj, block);
  if (kind == "CameraAnimator") return BuildCameraAnimator(obj, block);
  if (kind == "CharacterMover") return BuildCharacterMover(obj, block);
  if (kind == "BoxCollider") return BuildBoxCollider(obj, block);
  if (kind == "CapsuleCollider") return BuildCapsuleCollider(obj, block);
  if (kind == "TriggerVolume") return BuildTriggerVolume(obj, block);
  if (kind == "PhysicsBody") return BuildPhysicsBody(obj, block);
  if (kind == "NavAgent") return BuildNavAgent(obj, block);
  if (kind == "StaticBox") return BuildStaticBox(obj, block);
  if (kind == "StaticCapsule") return BuildStaticCapsule(obj, block);
  if (kind == "Terrain") return BuildTerrain(obj, block);
  if (kind == "Model") return BuildModel(obj, block);
  // Names must match exactly, including case. The error is placed at the block itself, so its
  // message leads to the right component.
  return block.Fail("unknown component kind \"" + std::string(kind) + "\"");
}

}  // namespace hf
