// The bot's steering arithmetic: world directions to the pointer positions that make the pads give them.
//
// The village rotation pad points the leader along the drag from where the drag began: screen right is
// world +x, screen up is world +z. A war pad reads the knob's offset from the press, clamped to the pad,
// as a deflection of -0.25 to 0.25 per axis: the move pad walks the warrior along his own right and
// forward axes, the rotation pad's x turns him (positive turns right, +z toward +x).
#pragma once

#include "platform/core/Math.h"

namespace hf {

/// Largest deflection a war pad reports on either axis.
inline constexpr float kPadFullDeflection = 0.25f;

/// The ground part (x, z) of `v`, as a 2D vector.
inline Vec2 Ground(Vec3 v) { return Vec2(v.x, v.z); }
/// Length of the ground part of `b - a`.
float GroundDistance(Vec3 a, Vec3 b);
/// Signed turn from ground direction `from` to ground direction `to` [degrees], in [-180, 180];
/// positive turns right (+z toward +x). Zero when either has no ground length.
float TurnBetween(Vec3 from, Vec3 to);

/// Where the pointer goes, relative to where the village drag began, to run along world direction
/// `groundDirection` (x, z); `reach` is the drag's length [pixels] (at least the pad's full deflection).
Vec2 VillageDragOffset(Vec2 groundDirection, float reach);

/// Pointer offset from the press [screen pixels] that gives a war pad of `padSize` [screen pixels] the
/// deflection `deflection` (each axis clamped to ±kPadFullDeflection).
Vec2 PadOffset(Vec2 deflection, Vec2 padSize);

/// Rotation pad deflection for a heading error [degrees]: proportional, full at `fullTurnDegrees` and
/// beyond.
float TurnDeflection(float headingErrorDegrees, float fullTurnDegrees);

}  // namespace hf
