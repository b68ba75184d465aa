// The app's persistent data folder and crash-safe whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace hf {

namespace AppPaths {

/// Uses `dir` as the data folder instead of the XDG location (from --data-dir).
void SetDataDirOverride(const std::filesystem::path& dir);
/// The data folder: the override, else $XDG_DATA_HOME/hornfall, else ~/.local/share/hornfall.
/// Created on first use.
Result<std::filesystem::path> DataDir();
/// Data folder path as text, as the save code joins it with "/zebv1.dat".
std::string PersistentDataPath();

}  // namespace AppPaths

/// Reads a whole file. Fails with a message naming the path.
Result<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path);

/// Replaces `path` with `bytes` so that a crash at any moment leaves either the old
/// or the new content: write a temporary file beside it, flush, fsync, rename, fsync the folder.
Status WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace hf
