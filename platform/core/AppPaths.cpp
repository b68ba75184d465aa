#include "platform/core/AppPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace hf {
namespace fs = std::filesystem;

namespace {
fs::path& Override() {
  static fs::path p;
  return p;
}

std::string Errno() { return std::strerror(errno); }
}  // namespace

void AppPaths::SetDataDirOverride(const fs::path& dir) { Override() = dir; }

Result<fs::path> AppPaths::DataDir() {
  fs::path dir = Override();
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
      dir = fs::path(xdg) / "hornfall";
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home) return Error{"no data folder: neither XDG_DATA_HOME nor HOME is set"};
      dir = fs::path(home) / ".local" / "share" / "hornfall";
    }
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error{"cannot create data folder " + dir.string() + ": " + ec.message()};
  return dir;
}

std::string AppPaths::PersistentDataPath() {
  auto dir = DataDir();
  return dir ? dir.value().string() : std::string(".");
}

Result<std::vector<uint8_t>> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open " + path.string()};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Error{"cannot read " + path.string()};
  return bytes;
}

Status WriteFileAtomic(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Hidden temporary name beside the target, so the rename stays within one file system.
  std::string tmpName = path.filename().string();
  tmpName.insert(tmpName.begin(), '.');
  tmpName.append(".tmp-XXXXXX");
  std::string tmpl = (folder / tmpName).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error{"cannot create temporary file in " + folder.string() + ": " + Errno()};
  const std::string tmp = tmpl;
  auto fail = [&](const std::string& what) {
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
    done += size_t(n);
  }
  ::fchmod(fd, 0644);
  if (::fsync(fd) != 0) return fail("cannot sync");
  if (::close(fd) != 0) {
    fd = -1;
    return fail("cannot close");
  }
  fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename to " + path.string() + " from");
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Status::Ok();
}

}  // namespace hf
