// The app's persistent data folder, its content folder, careful whole-file reads and crash-safe
// whole-file writes.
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

/// Uses `dir` as the content folder instead of the one beside the executable (from --content-dir).
void SetContentDirOverride(const std::filesystem::path& dir);
/// The folder of the running executable (from /proc/self/exe).
Result<std::filesystem::path> ExecutableDir();
/// The content folder: the override, else share/hornfall beside the executable's folder (both the
/// installed layout, bin/hornfall, and the build tree, which stages a copy of the content there).
/// Fails with a message when the folder holds no game content.
Result<std::filesystem::path> ContentDir();
/// Whether `dir` holds the game's content (its entry files); the message says what is missing.
Status CheckContentDir(const std::filesystem::path& dir);

}  // namespace AppPaths

/// Largest file ReadWholeFile accepts by default [bytes].
inline constexpr uint64_t kMaxReadBytes = uint64_t(256) << 20;

/// Reads a whole regular file. A folder, a device, a pipe or a socket is refused before it is opened
/// (a pipe would block), as is a file above `maxBytes`; every failure is a message naming the path.
Result<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes = kMaxReadBytes);

/// Replaces `path` with `bytes` so that a crash at any moment leaves either the old
/// or the new content: write a temporary file beside it, flush, fsync, rename, fsync the folder.
Status WriteFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace hf
