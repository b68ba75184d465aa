/*
 * Finds the folders the app works with and moves whole files between disk and memory, with
 * failures handed back as messages in a Result or Status. Both overrides live in function-local
 * statics and are read anew on each lookup, so they must be set before the first caller asks for a
 * folder. A content folder, given or derived from the executable, passes CheckContentDir before it
 * is returned, while a data folder is created if absent. Reading checks the file before, during
 * and after the read; writing builds a temporary file and renames it over the target.
 */
#include "platform/core/AppPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hf {
namespace fs = std::filesystem;

namespace {
fs::path& Override() {
  static fs::path p;
  return p;
}

fs::path& ContentOverride() {
  static fs::path p;
  return p;
}

// Must run before any other system call, which could overwrite errno.
std::string Errno() { return std::strerror(errno); }

/// What a path that is not a regular file is, for messages.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

/// The files every content folder holds: the scene's entry file and the HUD layout.
constexpr const char* kContentEntries[] = {"game.json", "ui/hud.json"};
}  // namespace

void AppPaths::SetDataDirOverride(const fs::path& dir) { Override() = dir; }

Result<fs::path> AppPaths::DataDir() {
  fs::path dir = Override();
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an unset one: "data" falls through to HOME.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
      dir = fs::path(xdg) / "hornfall";
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home) return Error{"no data folder: neither XDG_DATA_HOME nor HOME is set"};
      dir = fs::path(home) / ".local" / "share" / "hornfall";
    }
  }
  std::error_code ec;
  // A folder that already exists is no error here, so every later call takes this path too.
  fs::create_directories(dir, ec);
  if (ec) return Error{"cannot create data folder " + dir.string() + ": " + ec.message()};
  return dir;
}

std::string AppPaths::PersistentDataPath() {
  auto dir = DataDir();
  // Callers get plain text and no error: on failure the working directory stands in for the data
  // folder.
  return dir ? dir.value().string() : std::string(".");
}

void AppPaths::SetContentDirOverride(const fs::path& dir) { ContentOverride() = dir; }

Result<fs::path> AppPaths::ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{"cannot find the executable's own folder (/proc/self/exe): " + ec.message()};
  return exe.parent_path();
}

Status AppPaths::CheckContentDir(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  // Tested before ec, because a missing path may set ec as well and deserves the plainer message.
  if (status.type() == fs::file_type::not_found) return Error{"content folder " + dir.string() + " does not exist"};
  if (ec) return Error{"cannot look at content folder " + dir.string() + ": " + ec.message()};
  if (!fs::is_directory(status)) return Error{"content folder " + dir.string() + " is not a folder"};
  std::string missing;
  for (const char* entry : kContentEntries) {
    // An error while looking counts as missing. The loop goes on after a miss so that the message
    // can list every absent entry.
    if (fs::is_regular_file(dir / entry, ec)) continue;
    if (!missing.empty()) missing += ", ";
    missing += entry;
  }
  if (!missing.empty()) return Error{dir.string() + " holds no game content (" + missing + " missing)"};
  return Status::Ok();
}

Result<fs::path> AppPaths::ContentDir() {
  if (!ContentOverride().empty()) {
    std::error_code ec;
    // Made absolute so that a later change of working directory does not move the content folder;
    // if that fails, the path is used as given.
    fs::path dir = fs::absolute(ContentOverride(), ec);
    if (ec) dir = ContentOverride();
    if (Status s = CheckContentDir(dir); !s) return Error{s.error()};
    return dir;
  }
  Result<fs::path> exe = ExecutableDir();
  if (!exe) return Error{exe.error()};
  // Goes up one level from the executable's folder: /opt/game/bin leads to
  // /opt/game/share/hornfall.
  const fs::path dir = exe.value().parent_path() / "share" / "hornfall";
  if (Status s = CheckContentDir(dir); !s)
    return Error{"no content beside the executable: " + s.error() + "; give its folder with --content-dir DIR"};
  return dir;
}

Result<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, uint64_t maxBytes) {
  // Look before opening: opening a pipe for reading waits for a writer, a device may never end.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error{"cannot open " + path.string() + ": " + Errno()};
  if (!S_ISREG(st.st_mode)) return Error{"cannot read " + path.string() + ": it is " + KindOf(st.st_mode) + ", not a file"};
  // O_NONBLOCK: should the path have become a pipe since the look, the open does not wait either.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Error{"cannot open " + path.string() + ": " + Errno()};
  // Callers build the message before this closes the file, so close cannot disturb the errno in
  // it.
  auto fail = [&](const std::string& message) {
    ::close(fd);
    return Result<std::vector<uint8_t>>(Error{message});
  };
  // Asks again through the descriptor: the path may have been replaced since the first look, and
  // only this answer describes the file actually opened.
  if (::fstat(fd, &st) != 0) return fail("cannot read " + path.string() + ": " + Errno());
  if (!S_ISREG(st.st_mode)) return fail("cannot read " + path.string() + ": it is " + KindOf(st.st_mode) + ", not a file");
  const uint64_t size = uint64_t(st.st_size);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > maxBytes)
    return fail("cannot read " + path.string() + ": it is too large (" + std::to_string(size) + " bytes, at most " +
                std::to_string(maxBytes) + ")");
  std::vector<uint8_t> bytes(size_t(size) + 1);  // one spare byte shows a file that grew while it was read
  size_t done = 0;
  // One read may return less than asked, so the loop runs to end of file or a full buffer. For a
  // 10-byte file the buffer holds 11: a steady file stops at 10, a grown one fills all 11.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal interrupted the read before it delivered anything; try again.
      if (errno == EINTR) continue;
      return fail("cannot read " + path.string() + ": " + Errno());
    }
    if (n == 0) break;
    done += size_t(n);
  }
  ::close(fd);
  if (done != size)
    return Error{"cannot read " + path.string() + ": it changed while it was read (" + std::to_string(size) +
                 " bytes when opened, " + (done > size ? "more" : std::to_string(done)) + " read)"};
  // Drops the spare byte.
  bytes.resize(done);
  return bytes;
}

Status WriteFileAtomic(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Hidden temporary name beside the target, so the rename stays within one file system.
  std::string tmpName = path.filename().string();
  tmpName.insert(tmpName.begin(), '.');
  // mkstemp needs the six X's at the end and overwrites them in place: "save.dat" becomes
  // ".save.dat.tmp-" plus six characters.
  tmpName.append(".tmp-XXXXXX");
  std::string tmpl = (folder / tmpName).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error{"cannot create temporary file in " + folder.string() + ": " + Errno()};
  const std::string tmp = tmpl;
  auto fail = [&](const std::string& what) {
    // The text is built first because close and unlink may change errno.
    const std::string msg = what + " " + tmp + ": " + Errno();
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return Status(Error{msg});
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    // A write may accept only part of the data; the next round continues after it.
    done += size_t(n);
  }
  ::fchmod(fd, 0644);
  // The data must be on disk before the rename, or a crash could leave the target name on
  // incomplete content.
  if (::fsync(fd) != 0) return fail("cannot sync");
  // Close can still report a failed write. The descriptor is given up either way, and -1 keeps
  // fail from closing it twice.
  if (::close(fd) != 0) {
    fd = -1;
    return fail("cannot close");
  }
  fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename to " + path.string() + " from");
  // Syncing the folder makes the rename itself durable. Failure here is not reported, since the
  // new content is already in place.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Status::Ok();
}

}  // namespace hf
