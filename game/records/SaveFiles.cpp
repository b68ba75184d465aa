/*
 * Loads and saves the two records, by name in the data folder or by explicit path. A load looks at
 * the file, reads it whole, decodes it and only then replaces the caller's record; when a step
 * fails, the file is renamed aside. If the rename fails too, the path joins a set kept for the
 * whole run, and later saves to that path are refused. Loading therefore has to come before the
 * first save, or an unreadable file would be replaced unnoticed.
 */
#include "game/records/SaveFiles.h"

#include <set>

#include "game/records/SaveReader.h"
#include "game/records/SaveWriter.h"
#include "platform/core/AppPaths.h"
#include "platform/core/Log.h"

namespace hf::SaveFiles {
namespace fs = std::filesystem;
namespace {

/// Unreadable files that could not be moved aside: never written over while the game runs.
std::set<std::string>& ProtectedPaths() {
  // Entries are compared as path text, so load and save must spell a path the same way. The set is
  // not stored: the next start tries the file afresh.
  static std::set<std::string> paths;
  return paths;
}

// Joined as text because the names begin with a slash: the path operator / would take "/ads.dat"
// as absolute and drop the folder.
Result<fs::path> InDataFolder(std::string_view name) {
  Result<fs::path> dir = AppPaths::DataDir();
  if (!dir) return Error{dir.error()};
  return fs::path(dir.value().string() + std::string(name));
}

template <class Record, class ReadFn>
LoadReport LoadRecord(const fs::path& path, Record& record, ReadFn&& read) {
  LoadReport report;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // This test comes before the one on ec, because a missing file may set ec as well and must still
  // count as Missing, not as a problem.
  if (status.type() == fs::file_type::not_found) return report;
  if (ec) {
    report.problem = "cannot look at the file: " + ec.message();
  } else if (Result<std::vector<uint8_t>> bytes = ReadWholeFile(path); !bytes) {
    report.problem = bytes.error();
  } else if (auto loaded = read(bytes.value()); !loaded) {
    report.problem = loaded.error();
  } else {
    // The only assignment to the caller's record, so every failure above leaves it as it was.
    record = std::move(loaded).value();
    report.outcome = ELoadOutcome::Loaded;
    return report;
  }
  const fs::path aside = KeptAsidePath(path, std::time(nullptr));
  ec.clear();
  fs::rename(path, aside, ec);
  if (!ec) {
    report.outcome = ELoadOutcome::KeptAside;
    report.keptAsPath = aside;
    Log::Warning("save file ", path.string(), " cannot be read (", report.problem, "); kept as ", aside.string(),
                 ", starting from defaults");
  } else {
    report.outcome = ELoadOutcome::Failed;
    ProtectedPaths().insert(path.string());
    Log::Error("save file ", path.string(), " cannot be read (", report.problem, ") nor moved aside (", ec.message(),
               "); starting from defaults and not saving over it");
  }
  return report;
}

template <class Record>
Status SaveRecord(const fs::path& path, const Record& record) {
  // Only a failed rename leads here. After a file was kept aside its old name is free, and saving
  // goes on as usual.
  if (ProtectedPaths().count(path.string()))
    return Error{"not saving over " + path.string() + ": it holds an unreadable save that could not be moved aside"};
  Status written = WriteFileAtomic(path, WriteSave(record));
  if (!written) Log::Error("cannot save ", path.string(), ": ", written.error());
  return written;
}

template <class Record>
Status SaveInDataFolder(std::string_view name, const Record& record) {
  Result<fs::path> path = InDataFolder(name);
  if (!path) {
    // Dropping the first character removes the leading slash from the name in the log.
    Log::Error("cannot save ", name.substr(1), ": ", path.error());
    return Error{path.error()};
  }
  return SaveRecord(path.value(), record);
}

template <class Record>
LoadReport LoadFromDataFolder(std::string_view name, Record& record) {
  Result<fs::path> path = InDataFolder(name);
  if (!path) {
    Log::Error("cannot load ", name.substr(1), ": ", path.error());
    // With no folder there is no path to protect or move aside.
    return {ELoadOutcome::Failed, path.error(), {}};
  }
  return LoadFile(path.value(), record);
}

}  // namespace

Result<fs::path> GameRecordPath() { return InDataFolder(kGameRecordFileName); }
Result<fs::path> AdCounterPath() { return InDataFolder(kAdCounterFileName); }

LoadReport Load(GameData& gameData) { return LoadFromDataFolder(kGameRecordFileName, gameData); }
LoadReport LoadAds(AdsData& adsData) { return LoadFromDataFolder(kAdCounterFileName, adsData); }
Status Save(const GameData& gameData) { return SaveInDataFolder(kGameRecordFileName, gameData); }
Status SaveAds(const AdsData& adsData) { return SaveInDataFolder(kAdCounterFileName, adsData); }

LoadReport LoadFile(const fs::path& path, GameData& gameData) {
  return LoadRecord(path, gameData, [](std::span<const uint8_t> b) { return ReadGameData(b); });
}
LoadReport LoadFile(const fs::path& path, AdsData& adsData) {
  return LoadRecord(path, adsData, [](std::span<const uint8_t> b) { return ReadAdsData(b); });
}
Status SaveFile(const fs::path& path, const GameData& gameData) { return SaveRecord(path, gameData); }
Status SaveFile(const fs::path& path, const AdsData& adsData) { return SaveRecord(path, adsData); }

fs::path KeptAsidePath(const fs::path& path, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path.string() + ".unreadable-" + stamp;
  fs::path candidate = base;
  std::error_code ec;
  // The plain name is tested first, then "-2" and so on. A name whose state cannot be looked up
  // ends the search and is returned.
  for (int n = 2; n < 10000; ++n) {
    const fs::file_type type = fs::symlink_status(candidate, ec).type();
    if (ec || type == fs::file_type::not_found) break;
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace hf::SaveFiles
