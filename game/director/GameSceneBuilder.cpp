#include "game/director/GameSceneBuilder.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "game/director/CanvasUI.h"
#include "game/director/CapsuleWarrior.h"
#include "game/director/GameContent.h"
#include "game/director/PointMove.h"
#include "game/props/Indicator.h"
#include "game/props/LocationIndicator.h"
#include "game/props/PanelAlphaCode.h"
#include "game/props/SimpleBarS.h"
#include "game/units/CombatUnit.h"
#include "platform/anim/CameraAnimator.h"
#include "platform/audio/AudioMixer.h"
#include "platform/content/UiLayoutLoader.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Camera.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FindByName.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBar.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPad.h"
#include "platform/ui/UiText.h"

namespace hf {

namespace {

// ---- Battlefield -----------------------------------------------------------------------------------------

/// The stand-in village's square: round the king's seat, clear of the code battlefields the tests and the
/// bench lay out (which end at z 60 or start at x 200).
constexpr Vec3 kStandInVillageCorner{0, 0, 62};
// With the corner above, the square covers x 0 to 50 and z 62 to 112. The leader, buy and helmet
// points below have to stay inside it: the leader, for one, starts at x 46, 4 units from the edge.
constexpr float kStandInVillageSize = 50;
constexpr Vec3 kStandInLeaderStart{46, 0, 74.3f};
constexpr Vec3 kStandInBuyPoint{30, 0, 92};
constexpr Vec3 kStandInHelmetPoint{10, 0.5f, 105};
constexpr float kStandInCameraPitch = 73.3f;  ///< as steep as the content village's camera [degrees]

// Lays a grid of cells x cells squares at the corner's height, two triangles to a square. A size
// of 50 with 5 cells gives a step of 10, 36 vertices and 50 triangles. `cells` must be at least 1,
// since the step divides by it.
TriangleMesh FlatGround(Vec3 corner, float size, int cells) {
  TriangleMesh mesh;
  const float step = size / float(cells);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) mesh.vertices.push_back(corner + Vec3(float(x) * step, 0, float(z) * step));
  // Vertices are stored row by row along x, with one more vertex than cells in a row. With 5
  // cells, at(2, 1) is 1 * 6 + 2 = 8.
  const auto at = [cells](int x, int z) { return uint32_t(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      // Counter-clockwise seen from above (front face up).
      mesh.indices.insert(mesh.indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1)});
      // The second triangle shares the diagonal from (x, z) to (x + 1, z + 1) with the first and
      // winds the same way, so the whole square faces up.
      mesh.indices.insert(mesh.indices.end(), {at(x, z), at(x + 1, z + 1), at(x + 1, z)});
    }
  }
  return mesh;
}

// Points are made row by row from the front, so spawn0 is the centre of the front row.
void AddSpawnPoints(Scene& scene, GameObject& group, const GameSceneOptions& o, bool enemy) {
  // Columns are 9 units apart. For k = 3 the column is -1 * (4 / 2) = -2, which is 18 units to the
  // low-x side of the centre; k = 4 gives 2, the same distance on the other side.
  constexpr float kColumnSpacing = 9, kRowSpacing = 8;
  const float centreX = o.battlefieldCorner.x + o.battlefieldSize * 0.5f;
  const float centreZ = o.battlefieldCorner.z + o.battlefieldSize * 0.5f;
  // The two front rows stand 22 units either side of the middle, 44 apart.
  const float front = centreZ + (enemy ? 22.0f : -22.0f);
  int n = 0;
  for (int r = 0; r < o.spawnRows; ++r) {
    for (int k = 0; k < o.spawnColumns; ++k) {
      // Centre first, then outward: 0, -1, 1, -2, 2...
      const int column = (k % 2 == 1 ? -1 : 1) * ((k + 1) / 2);
      GameObject& p = scene.CreateObject("spawn" + std::to_string(n++), &group);
      // Further rows step away from the opponent. With the middle at z 50, the friends' rows are
      // at 28, 20 and 12 and the enemies' at 72, 80 and 88.
      const float z = enemy ? front + float(r) * kRowSpacing : front - float(r) * kRowSpacing;
      // The enemies are turned half round, so the two sides face opposite ways.
      p.transform.SetPositionAndRotation({centreX + float(column) * kColumnSpacing, o.battlefieldCorner.y, z},
                                         enemy ? AngleAxis(180, kUp) : QuatIdentity());
      auto& capsule = p.AddComponent<CapsuleCollider>();
      capsule.enabled = false;  // a marker only: it must not block anyone
    }
  }
}

// Four camera keys, placed relative to the two front points, so the flight moves along with the
// battlefield. With introSeconds at 10 they fall at 0, 3.2, 6.4 and 10 seconds.
std::vector<CameraKey> IntroPath(const GameSceneOptions& o, Vec3 friendFront, Vec3 enemyFront) {
  const float t = o.introSeconds;
  auto key = [](float time, Vec3 pos, Vec3 lookAt) {
    // The rotation comes from the direction to the target, so the target must not coincide with
    // the position.
    return CameraKey{time, pos, LookRotation(lookAt - pos)};
  };
  // The flight ends 4.2 units above and 6.5 behind the friends' front point. The last target lies
  // 0.4 down for 1 forward, so the camera looks about 22 degrees below the horizon.
  const Vec3 end = friendFront + Vec3(0, 4.2f, -6.5f);
  return {key(0, enemyFront + Vec3(42, 30, 62), enemyFront + Vec3(0, 0, 14)),
          key(t * 0.32f, friendFront + Vec3(58, 19, 26), enemyFront + Vec3(-4, 0, 4)),
          key(t * 0.64f, friendFront + Vec3(26, 10, -18), friendFront + Vec3(0, 1, 12)),
          key(t, end, end + Vec3(0, -0.4f, 1))};
}

// ---- HUD binding -----------------------------------------------------------------------------------------

class Binder {
 public:
  // Looks elements up beneath one root and remembers the first fault, so a caller can bind whole
  // tables and test error() once. It keeps a reference, so the root must outlive it.
  explicit Binder(const GameObject& root) : mRoot(root) {}

  // A failed lookup stores null and carries on. An element that exists but lacks the component
  // passes `kind` to Fail, which words that case differently from a missing name.
  template <class T>
  void Bind(Ref<T>& field, const char* name, const char* kind) {
    GameObject* obj = FindObjectByName(mRoot, name);
    T* found = obj ? obj->GetComponent<T>() : nullptr;
    if (!found) Fail(name, obj ? kind : nullptr);
    field = found;
  }
  void BindObject(Ref<GameObject>& field, const char* name) {
    GameObject* obj = FindObjectByName(mRoot, name);
    if (!obj) Fail(name, nullptr);
    field = obj;
  }
  const std::string& error() const { return mError; }

 private:
  /// Keeps the first fault: a missing element, or one that is not a `kind`.
  void Fail(const char* name, const char* kind) {
    // Later faults are dropped, so the message names the first one in table order.
    if (!mError.empty()) return;
    // For a root named hud this gives either "'hud' has no element named 'btOk'" or "'hud' has
    // 'btOk', which is not a button".
    mError.append("'").append(mRoot.name).append(kind ? "' has '" : "' has no element named '").append(name);
    mError.append(kind ? "', which is not a " : "'").append(kind ? kind : "");
  }

  const GameObject& mRoot;
  std::string mError;
};

/// The pad's controller, with its knob `imgMove`; null when the pad has no such knob.
PointMove* AttachPad(GameObject& padObject) {
  // The knob is looked for first, so a pad without one gets no PointMove.
  RectTransform* knob = FindByName<RectTransform>(padObject, "imgMove");
  if (!knob) return nullptr;
  auto& pad = padObject.AddComponent<PointMove>();
  pad.imgMove = *knob;
  return &pad;
}

// Works in stages: the named elements through the Binder, then the pads, then the bar and
// indicator templates. An error in one stage leaves the fields of the earlier stages set.
Status BindHud(Scene& scene, CanvasUI& d, const UiLayout& layout) {
  const GameObject& root = *layout.root;
  Binder b(root);
  // The tables pair the address of a director field with the element's name in the layout, so a
  // new element needs an entry here and the same name there.
  for (auto [field, name] : std::initializer_list<std::pair<Ref<GameObject>*, const char*>>{
           {&d.pnlMain, "pnlMain"}, {&d.pnlLoading, "pnlLoading"}, {&d.pnlCrowd, "pnlCrowd"},
           {&d.pnlGame, "pnlGame"}, {&d.pnlBuySoldier, "pnlBuySoldier"}, {&d.pnlWar, "pnlWar"},
           {&d.pnlResult, "pnlResult"}})
    b.BindObject(*field, name);
  for (auto [field, name] : std::initializer_list<std::pair<Ref<UiText>*, const char*>>{
           {&d.lblResult, "lblResult"}, {&d.lblWinGold, "lblWinGold"}, {&d.lblGoldCrowd, "lblGoldCrowd"},
           {&d.lblGoldCrowdBuyPanel, "lblGoldCrowdBuyPanel"}, {&d.lblWarning, "lblWarning"},
           {&d.lblWarningBuyPanel, "lblWarningBuyPanel"}, {&d.lblWarLevel, "lblWarLevel"}})
    b.Bind(*field, name, "text label");
  for (auto [field, name] : std::initializer_list<std::pair<Ref<UiButton>*, const char*>>{
           {&d.btCall, "btCall"},     {&d.btAtk, "btAtk"},       {&d.btSpr, "btSpr"},
           {&d.btFlp, "btFlp"},       {&d.btBack, "btBack"},     {&d.btCallL, "btCallL"},
           {&d.btAtkL, "btAtkL"},     {&d.btSprL, "btSprL"},     {&d.btFlpL, "btFlpL"},
           {&d.btBackL, "btBackL"},   {&d.btCallCL, "btCallCL"}, {&d.btAtkCL, "btAtkCL"},
           {&d.btSprCL, "btSprCL"},   {&d.btFlpCL, "btFlpCL"},   {&d.btBackCL, "btBackCL"},
           {&d.btACL, "btACL"},       {&d.btHornCR, "btHornCR"}, {&d.btOk, "btOk"},
           {&d.btWar, "btWar"},       {&d.btCloseWar, "btCloseWar"}, {&d.btVideoCrowd, "btVideoCrowd"},
           {&d.btPlay, "btPlay"},     {&d.btBuySoldier, "btBuySoldier"}, {&d.btBuyArcher, "btBuyArcher"},
           {&d.btCloseBuySoldier, "btCloseBuySoldier"}, {&d.btShare, "btShare"},
           {&d.btRateUsPanel, "btRateUsPanel"}, {&d.btLaterRate, "btLaterRate"}, {&d.btRateUs, "btRateUs"}})
    b.Bind(*field, name, "button");
  for (auto [field, name] : std::initializer_list<std::pair<Ref<UiBar>*, const char*>>{
           {&d.energyBar, "energyBar"}, {&d.manaBar, "manaBar"}, {&d.energyBarCrowd, "energyBarCrowd"},
           {&d.manaBarCrowd, "manaBarCrowd"}})
    b.Bind(*field, name, "bar");
  // One test covers the four tables above; the steps below run only when all of their elements
  // were found.
  if (!b.error().empty()) return Error{"HUD: " + b.error()};

  // The layout brings only the pad and its knob. The controller is added here, which is why the
  // pads don't go through the Binder.
  for (auto [field, name] : std::initializer_list<std::pair<Ref<PointMove>*, const char*>>{
           {&d.imgPlayerMove, "imgPlayerMove"}, {&d.imgPlayerRotate, "imgPlayerRotate"},
           {&d.imgPlayerRotateCrowd, "imgPlayerRotateCrowd"}}) {
    GameObject* pad = FindObjectByName(root, name);
    if (!pad) return Error{std::string("HUD: no pad named '") + name + "'"};
    PointMove* move = AttachPad(*pad);
    if (!move) return Error{std::string("HUD: the pad '") + name + "' has no knob named 'imgMove'"};
    *field = *move;
  }

  GameObject* blue = nullptr;
  GameObject* green = nullptr;
  GameObject* marker = nullptr;
  // The templates are listed separately in the layout, so they are picked by name from that list
  // and not searched for beneath the root. If a name occurs twice, the later entry wins.
  for (const ObjectRef& t : layout.templates) {
    if (!t) continue;
    if (t->name == "simpleBarSBluePrefab") blue = t.get();
    if (t->name == "simpleBarSGreenPrefab") green = t.get();
    if (t->name == "indicatorPrefab") marker = t.get();
  }
  if (!blue || !green || !marker) return Error{"HUD: the bar and indicator templates are missing"};
  // Both bar templates get their holder before the director receives them.
  for (GameObject* bar : {blue, green}) {
    auto& holder = bar->AddComponent<SimpleBarS>();
    holder.bar = bar->GetComponent<UiBar>();
  }
  d.simpleBarSBluePrefab = blue;
  d.simpleBarSGreenPrefab = green;

  // Added ahead of the Indicator, which needs a reference to it.
  auto& locate = marker->AddComponent<LocationIndicator>();
  locate.enabled = false;
  locate.onScreenPositionOffset = {0, 60, 0};
  locate.UiStational = FindByName<RectTransform>(*marker, "UiStational");
  locate.UiRotational = FindByName<RectTransform>(*marker, "UiRotational");
  auto& indicator = marker->AddComponent<Indicator>();
  indicator.onScreenText = FindByName<UiText>(*marker, "onScreenText");
  indicator.onScreenName = FindByName<UiText>(*marker, "onScreenName");
  indicator.locationIndicator = locate;
  // Gathers the marker's images into one list, so the indicator can reach them without searching
  // again.
  for (UiImage* image : marker->GetComponentsInChildren<UiImage>(true)) indicator.imageRenders.emplace_back(image);
  d.indicatorPrefab = marker;
  // The rate-us panel fades in each time it is shown.
  if (GameObject* rateUs = FindObjectByName(root, "pnlRateUs")) rateUs->AddComponent<PanelAlphaCode>();
  (void)scene;
  // A layout without pnlRateUs is accepted; the lookup above just adds no fade then.
  return Status::Ok();
}

}  // namespace

// Joins a name to the content folder: "audio.json" becomes the audio.json directly inside it.
std::filesystem::path ContentPath(const std::string& relative) {
  Result<std::filesystem::path> dir = AppPaths::ContentDir();
  // Without a content folder the path stays relative; loading it then fails naming the file.
  return dir ? dir.value() / relative : std::filesystem::path(relative);
}

namespace {

/// The stand-in village of the code-made world: its camera, the village object with the leader's, the
/// buy and the helmet markers on the flat square BuildCodeBattlefield lays round the king's seat.
void BuildStandInVillage(Scene& scene, CanvasUI& d) {
  // The camera is made outside the village object, so hiding the village doesn't switch it off.
  // Only its rotation is set here.
  GameObject& crowdCam = scene.CreateObject("crowdCamera");
  crowdCam.transform.SetRotation(AngleAxis(kStandInCameraPitch, kRight));  // looks down on the leader
  d.crowdCamera = crowdCam.AddComponent<Camera>();
  GameObject& village = scene.CreateObject("village");
  village.SetActive(false);  // shown by Play
  d.village = village;
  // The three markers are children of the village and so are hidden and shown with it.
  GameObject& leaderMarker = scene.CreateObject("capsuleColliderCrowd", &village);
  leaderMarker.transform.SetPositionAndRotation(kStandInLeaderStart, AngleAxis(90, kUp));
  auto& marker = leaderMarker.AddComponent<CapsuleWarrior>();
  // The same role that BindVillage demands of a loaded capsuleColliderCrowd, so both kinds of
  // village give the director a like marker.
  marker.warriorType = EWarriorType::CrowdPlayer;
  marker.uniqId = "P1";
  d.capsuleColliderCrowd = marker;
  GameObject& buy = scene.CreateObject("warriorCapsule", &village);
  buy.transform.SetPosition(kStandInBuyPoint);
  // Only the single markers are made. The director's marker groups, such as undeadCapsules and
  // humanCapsules, are not set by this function.
  d.warriorCapsule = buy;
  GameObject& helmet = scene.CreateObject("capsuleColliderHelmet2", &village);
  helmet.transform.SetPosition(kStandInHelmetPoint);
  d.capsuleColliderHelmet2 = helmet;
}

/// The flat battlefield, its collider and navigation mesh, the spawn point groups and the war and intro
/// cameras made in code, with the unit templates of the templates file.
Status BuildCodeBattlefield(Scene& scene, CanvasUI& d, const GameSceneOptions& options) {
  // Written as a negated comparison so that a size that is not a number is refused too; a plain `<
  // 40` would let it through.
  if (!(options.battlefieldSize >= 40)) return Error{"battlefield: the size must be at least 40 world units"};
  // At least one point a side is needed, because the intro path below starts from the first point
  // of each group.
  if (options.spawnColumns < 1 || options.spawnRows < 1) return Error{"battlefield: it needs spawn points"};
  // Comes before the navigation mesh, which is built from the geometry this service holds.
  scene.AddService<PhysicsWorld>();
  // Coarse obstacle avoidance: armies of thousands stay affordable, and fighters stand still most of the time.
  NavWorldSettings navWorld;
  navWorld.avoidanceQuality = 0;
  NavWorld& nav = scene.AddService<NavWorld>(navWorld);

  GameObject& warCam = scene.CreateObject("warCamera");
  warCam.transform.SetRotation(AngleAxis(12, kRight));
  d.warCamera = warCam.AddComponent<Camera>();

  GameObject& field = scene.CreateObject("terrainForWar");
  // Cells are about 10 units wide, and the count is rounded down. A size of 95 gives 9 cells of
  // about 10.6 units, so the ground still spans the full size.
  const TriangleMesh ground =
      FlatGround(options.battlefieldCorner, options.battlefieldSize, int(options.battlefieldSize / 10.0f));
  PhysicsWorld& physics = *scene.GetService<PhysicsWorld>();
  if (Status s = physics.AddStaticMesh(ground); !s) return Error{"battlefield: " + s.error()};
  const TriangleMesh square = FlatGround(kStandInVillageCorner, kStandInVillageSize, 5);
  // The village square has to be added before LoadMesh runs, because the one navigation mesh is
  // built from all the static geometry gathered so far and serves both places.
  if (Status s = physics.AddStaticMesh(square); !s) return Error{"village: " + s.error()};
  NavBuildSettings navSettings;
  navSettings.cellSize = 0.4f;
  if (Status s = nav.LoadMesh(physics.staticGeometry(), navSettings); !s) return Error{"battlefield: " + s.error()};
  GameObject& friends = scene.CreateObject("warT1FriendCapsules", &field);
  GameObject& enemies = scene.CreateObject("warT1EnemyCapsules", &field);
  AddSpawnPoints(scene, friends, options, false);
  AddSpawnPoints(scene, enemies, options, true);
  d.warT1FriendCapsules = friends;
  d.warT1EnemyCapsules = enemies;
  d.terrainForWar = field;
  // Hides the field together with its spawn points. The ground itself was handed to the physics
  // world directly and is not part of this object.
  field.SetActive(false);

  GameObject& intro = scene.CreateObject("cameraAnim1");
  intro.AddComponent<Camera>();
  auto& path = intro.AddComponent<CameraAnimator>();
  // front() below requires non-empty lists, which is what the check on the spawn counts is for.
  const std::vector<SpawnPose> fp = CanvasUI::SpawnPoints(&friends), ep = CanvasUI::SpawnPoints(&enemies);
  path.keys = IntroPath(options, fp.front().position, ep.front().position);
  intro.SetActive(false);
  d.cameraAnim1 = path;

  // The units are the game's own: the shipped templates, never a second copy of their numbers.
  return LoadUnitTemplates(scene, d,
                           options.templatesFile.empty() ? ContentPath("templates/units.json") : options.templatesFile);
}

}  // namespace

// The first failing step ends the build, and the objects and services added until then stay in the
// scene.
Result<GameScene> BuildGameScene(Scene& scene, const GameSceneOptions& options) {
  scene.AddService<Input>();
  EventSystem& events = scene.AddService<EventSystem>(scene);

  Result<UiLayout> layout = LoadUiLayout(scene, options.hudLayout);
  if (!layout) return Error{layout.error()};
  GameObject& canvas = *layout.value().root;

  // The director sits on the canvas; it starts in the first frame, after everything here is set.
  auto& d = canvas.AddComponent<CanvasUI>();
  // Has to happen before the first frame, when the director starts.
  if (!options.loadSaves) d.SetSaveFiles(false);
  events.SetBackgroundHandler(&d);
  if (Status s = BindHud(scene, d, layout.value()); !s) return Error{s.error()};

  // A game file takes precedence over a battlefield file, and the code-made field is used only
  // when both are empty.
  if (!options.gameFile.empty()) {
    if (Status s = LoadGameContent(scene, d, options.gameFile, options.navCacheDir); !s) return Error{s.error()};
  } else if (options.battlefieldFile.empty()) {
    if (Status s = BuildCodeBattlefield(scene, d, options); !s) return Error{s.error()};
  } else {
    // Here templatesFile is passed on as given; the shipped units.json is filled in only on the
    // code-made path.
    if (Status s = LoadWarContent(scene, d, options.templatesFile, options.battlefieldFile); !s) return Error{s.error()};
  }
  // A mixer that is already in the scene is kept. The service is in place before the audio content
  // is loaded.
  if (!scene.GetService<AudioMixer>()) scene.AddService<AudioMixer>();
  // Skipped with a game file, whose own load has already set the coin and helmet templates.
  if (!options.propsFile.empty() && options.gameFile.empty())
    if (Status s = LoadPropContent(scene, d, options.propsFile); !s) return Error{s.error()};
  Result<GameServices> services = AddGameServices(scene, d, canvas, options.services);
  if (!services) return Error{services.error()};
  const std::filesystem::path audioFile = options.audioFile.empty() ? ContentPath("audio.json") : options.audioFile;
  // When the game file brought an audioManager with it, this only connects the hooks and the audio
  // file is not opened.
  if (Status s = LoadAudioContent(scene, d, audioFile); !s) return Error{s.error()};

  if (!d.village) BuildStandInVillage(scene, d);

  // The result is read back from the director, so it is filled the same way whichever source made
  // the world.
  GameScene out;
  out.director = d;
  out.services = services.value();
  out.canvas = canvas;
  out.battlefield = d.terrainForWar.get();
  out.village = d.village.get();
  return out;
}

}  // namespace hf
