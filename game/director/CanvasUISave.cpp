// Reading and writing the two save files, and the snapshot of the village units.
#include "game/director/CanvasUI.h"
#include "game/records/SaveFiles.h"
#include "game/records/UnitSnapshot.h"
#include "platform/core/Log.h"

namespace hf {

namespace {

// Loads and stores the game record and the ad counters, and copies the village units into the
// record. Without mSaveFiles nothing is read or written, yet SaveCombatUnits still refreshes the
// snapshots in gameData. Failed reads and writes are logged here and not returned to the caller.
void Report(const char* what, const SaveFiles::LoadReport& report) {
  switch (report.outcome) {
    case SaveFiles::ELoadOutcome::KeptAside:
      Log::Warning(what, ": ", report.problem, "; the file was kept as ", report.keptAsPath.string(),
                   " and a new game starts");
      break;
    case SaveFiles::ELoadOutcome::Failed:
      Log::Error(what, ": ", report.problem, "; a new game starts");
      break;
    default: break;
  }
}

}  // namespace

void CanvasUI::Load() {
  if (mSaveFiles) Report("game record", SaveFiles::Load(gameData));
}

void CanvasUI::LoadAds() {
  if (mSaveFiles) Report("ad counters", SaveFiles::LoadAds(adsData));
}

void CanvasUI::Save(const GameData& data) {
  if (!mSaveFiles) return;
  if (Status s = SaveFiles::Save(data); !s) Log::Error("game record not saved: ", s.error());
}

void CanvasUI::SaveAds(const AdsData& data) {
  if (!mSaveFiles) return;
  if (Status s = SaveFiles::SaveAds(data); !s) Log::Error("ad counters not saved: ", s.error());
}

void CanvasUI::SaveCombatUnits() {
  std::vector<UnitSnapshot> snapshots;
  snapshots.reserve(combatUnitsForCrowd.size());
  for (const UnitList::Entry& e : combatUnitsForCrowd.entries()) {
    const CombatUnit* u = e.unit.get();
    // An entry can outlast its unit. Skipping it leaves the unit out of the snapshot, so it is not
    // restored at the next start.
    if (!u) continue;
    UnitSnapshot& s = snapshots.emplace_back();
    s.uniqId = u->uniqId;
    // The leader is stored by id, from which CreateFirstForVillage finds the unit again and
    // rebuilds the link.
    s.leaderUniqId = u->UniqLeaderId();
    s.position = u->transform().position();
    s.rotation = u->transform().rotation();
    s.warriorType = u->warriorType;
    s.playerType = u->playerType;
    s.race = u->race;
    s.energy = u->energy;
    s.mana = u->mana;
    s.isStatic = u->isStatic;
    s.showIndicator = u->ShownIndicator();
    s.firstPosition = u->firstPosition;
  }
  // Has to precede Save, which writes gameData together with these fresh snapshots.
  SnapshotCombatUnits(snapshots, gameData.combatUnitDatas);
  Save(gameData);
}

}  // namespace hf
