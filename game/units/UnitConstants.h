// The tuning constants of the units' war and village behaviours, squads and moves.
#pragma once

namespace hf {

inline constexpr float kGravityFactor = 3;            ///< gravity × this × frame time while off the ground
inline constexpr float kBarHeight = 1.8f;             ///< floating bar above the unit's position [world units]
inline constexpr float kHelmetFactor = 0.65f;         ///< damage factor while the second head is shown
inline constexpr float kBarLingerSeconds = 3;         ///< the bar hides this long after the last hit [s]
inline constexpr float kSinkSpeed = 0.1f;             ///< a body sinks this fast [world units/s]
inline constexpr float kBodyRemovalSeconds = 5;       ///< a body is removed after more than this [s]
inline constexpr float kRegenerationPerSecond = 0.25f;///< energy regained below kRegenerationCap [1/s]
inline constexpr float kRegenerationCap = 100;        ///< regeneration stops here
inline constexpr float kHornSeconds = 6;              ///< a follower hurries to its slot this long [s]
inline constexpr float kPlaceReached = 0.5f;          ///< nearer than this counts as at the place [world units]
inline constexpr float kMeleeReach = 2;               ///< soldiers and leaders strike nearer than this [world units]
inline constexpr float kArcherReach = 8;              ///< archers shoot nearer than this [world units]
inline constexpr float kChaseRange = 15;              ///< units run at opponents nearer than this [world units]
inline constexpr float kHitMoment = 0.5f;             ///< normalised clip time after which a blow lands
inline constexpr float kStrikeMinFactor = 0.7f;       ///< a strike does 0.7 × strength to strength
inline constexpr float kLeaderSpecialFactor = 5;      ///< strength factor of a leader's spinning strike
inline constexpr float kSpinDamageMin = 30;           ///< war spin damage per opponent, from...
inline constexpr float kSpinDamageMax = 50;           ///< ...to
inline constexpr float kSpinRadius = 2;               ///< the spin hits opponents nearer than this [world units]
inline constexpr float kDashSpeed = 5;                ///< sprint, flip and back-step speed [world units/s]
inline constexpr float kTurnRate = 270;               ///< turning per unit of deflection [degrees/s]
inline constexpr float kArrowSpeed = 30;              ///< launch speed of an arrow [world units/s]
inline constexpr float kArrowLifetimeSeconds = 3;     ///< an arrow is destroyed this long after the shot [s]
inline constexpr float kLeaderSpecialSeconds = 3;     ///< a war leader tries a flip or sprint at most this often [s]
inline constexpr float kCallIntervalSeconds = 1;      ///< a leader calls its followers at most this often [s]
inline constexpr float kStandTolerance = 1e-3f;     ///< a destination this near the unit means: stand [world units]
inline constexpr float kPlainAttackGate = 0.7f;       ///< a plain attack may be queued after this normalised time

// The village roles.
inline constexpr float kSpinTurnRate = 430;           ///< the village leader's spin turns this fast [degrees/s]
inline constexpr float kCrowdSpinDamageMin = 35;      ///< village spin damage per opponent, from...
inline constexpr float kCrowdSpinDamageMax = 55;      ///< ...to
inline constexpr float kSwingReach = 2.5f;            ///< a village swing hits the nearest opponent this near [world units]
inline constexpr float kSwingDamageMin = 20;          ///< village swing damage, from...
inline constexpr float kSwingDamageMax = 30;          ///< ...to
inline constexpr float kPadTurnFactor = 60;           ///< the leader turns to the pad by this × frame time (at most all the way)
inline constexpr float kPadDeadZone = 1e-10f;         ///< a pad direction of a smaller squared length does not turn
inline constexpr float kCrowdChaseRange = 8;          ///< a village soldier runs at opponents nearer than this [world units]
inline constexpr float kCrowdKeepSwinging = 2.5f;     ///< a village soldier mid-swing keeps striking this near [world units]
inline constexpr float kLeashRange = 25;              ///< a village unit farther than this from home walks back [world units]
inline constexpr float kHomeReached = 2;              ///< nearer than this to home counts as back [world units]
inline constexpr float kHomeWander = 5;               ///< an idle village unit farther than this from home goes back [world units]
inline constexpr float kCrowdCameraBack = 3;          ///< the village camera stays this far toward the world's back [world units]
inline constexpr float kCrowdCameraUp = 10;           ///< and this far along the unit's up [world units]

inline constexpr int kFormationSlots = 10;            ///< followers with a slot in front of or behind the leader
inline constexpr int kFormationColumns = 5;           ///< slots per row
inline constexpr float kFormationSpacing = 1.2f;      ///< between rows and between columns [world units]
inline constexpr float kWarCasualtyDamage = 100000;   ///< damage that kills a village follower lost in war

}  // namespace hf
