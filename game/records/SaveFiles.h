// The two save files in the app's data folder: the game record file and the ad counter file.
// Each is read once at start and written whole. Writes are crash-safe: a complete new file
// replaces the old one by rename, so an interrupted write never destroys the player's progress
// and a shorter record leaves no old tail behind. A file that exists but cannot be read is
// moved aside under a new name with the time and logged, and the defaults are used, so the next
// save never overwrites what the player had.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/records/AdsData.h"
#include "game/records/GameData.h"
#include "platform/core/Result.h"

namespace hf::SaveFiles {

/// Name of the game record file, joined to the data folder's path as text.
inline constexpr std::string_view kGameRecordFileName = "/zebv1.dat";
/// Name of the ad counter file.
inline constexpr std::string_view kAdCounterFileName = "/ads.dat";

enum class ELoadOutcome {
  Missing,    ///< no file: the record keeps its defaults
  Loaded,     ///< the file's record replaced the given one
  KeptAside,  ///< the file could not be read; it was moved aside and the record keeps its defaults
  Failed,     ///< the file could not be read nor moved aside; the record keeps its defaults
};

/// What a load did.
struct LoadReport {
  ELoadOutcome outcome = ELoadOutcome::Missing;
  std::string problem;               ///< why the file could not be read
  std::filesystem::path keptAsPath;  ///< where an unreadable file now is
};

/// Path of the game record file in the data folder.
Result<std::filesystem::path> GameRecordPath();
/// Path of the ad counter file in the data folder.
Result<std::filesystem::path> AdCounterPath();

/// If the game record file exists, replaces `gameData` with its record.
LoadReport Load(GameData& gameData);
/// If the ad counter file exists, replaces `adsData` with its record.
LoadReport LoadAds(AdsData& adsData);
/// Writes `gameData` to the game record file.
Status Save(const GameData& gameData);
/// Writes `adsData` to the ad counter file.
Status SaveAds(const AdsData& adsData);

/// Load and Save on an explicit path.
LoadReport LoadFile(const std::filesystem::path& path, GameData& gameData);
LoadReport LoadFile(const std::filesystem::path& path, AdsData& adsData);
Status SaveFile(const std::filesystem::path& path, const GameData& gameData);
Status SaveFile(const std::filesystem::path& path, const AdsData& adsData);

/// The name an unreadable file is moved to: "<name>.unreadable-YYYYMMDD-HHMMSS" (local time),
/// with "-2", "-3"... added when that name is taken.
std::filesystem::path KeptAsidePath(const std::filesystem::path& path, std::time_t when);

}  // namespace hf::SaveFiles
