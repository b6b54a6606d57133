// replace_file: a temporary file beside the target, synced and renamed over it.
#include "pc/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <random>

namespace pc {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

std::string dir_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name finally stands for: every symbolic link on the way followed,
// a relative link read from its own directory. A dangling link gives the name
// it points to (a save creates that file, as a plain open would).
std::optional<std::string> final_target(std::string path) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return std::nullopt;
    std::string to(buf, static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : dir_of(path) + "/" + to;
  }
  return std::nullopt;
}

// Write access as the permission bits show it (see the header).
bool writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool write_all(int fd, std::string_view bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// target.XXXXXX, six letters or digits no other save of this moment uses.
std::string temp_name(const std::string& target) {
  static std::mt19937 gen{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
  std::string s = target + ".";
  for (int i = 0; i < 6; ++i) s += kChars[pick(gen)];
  return s;
}

void sync_dir(const std::string& dir) {
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
}

// Gives the unnamed file fd a fresh name beside target.
std::optional<std::string> link_unnamed(int fd, const std::string& target) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = temp_name(target);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno == EEXIST) continue;
    // No /proc: the direct form (it needs a privilege most users lack).
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Opens a named temporary file beside target; -1 with errno when the
// directory takes none.
int open_named(const std::string& target, std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    name = temp_name(target);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool is_denied(int err) { return err == EACCES || err == EPERM || err == EROFS; }

Saved in_place(const std::string& target, std::string_view bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return is_denied(errno) ? Saved::refused : Saved::failed;
  off_t size = static_cast<off_t>(bytes.size());
  bool ok = true;
  // Reserve the room first: a full disk then fails before a byte is overwritten.
  if (size > 0 && ::fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    ok = false;
  ok = ok && write_all(fd, bytes, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok ? Saved::done : Saved::failed;
}

enum class Step { done, denied, failed, no_unnamed };

// Writes bytes to a temporary file beside target (unnamed, or named from the
// start) and renames it over target.
Step via_temp(const std::string& target, const std::string& dir, std::string_view bytes,
              const struct stat* old, bool unnamed) {
  std::string tmp;  // the temporary file's name once it has one
  int fd = unnamed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : open_named(target, tmp);
  if (fd < 0) return is_denied(errno) ? Step::denied : unnamed ? Step::no_unnamed : Step::failed;

  bool ok = write_all(fd, bytes, 0);
  if (ok && old) {
    ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    struct stat now;
    if (ok && ::fstat(fd, &now) == 0 && (now.st_uid != old->st_uid || now.st_gid != old->st_gid))
      (void)!::fchown(fd, old->st_uid, old->st_gid);  // only a privileged user may; otherwise the saver owns it
  }
  ok = ok && ::fsync(fd) == 0;
  if (ok && unnamed) {
    std::optional<std::string> linked = link_unnamed(fd, target);
    if (!linked) {
      ::close(fd);
      return Step::no_unnamed;  // no way to name it here: written again as a named file
    }
    tmp = *linked;
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return Step::failed;
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;  // a sticky directory keeps another user's file from being renamed over
    ::unlink(tmp.c_str());
    return is_denied(err) ? Step::denied : Step::failed;
  }
  sync_dir(dir);
  return Step::done;
}

}  // namespace

Saved replace_file(const std::string& name, std::string_view bytes) {
  if (name.empty()) return Saved::failed;
  std::optional<std::string> found = final_target(name);
  if (!found) return Saved::failed;
  const std::string& target = *found;
  const std::string dir = dir_of(target);

  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return Saved::failed;
  if (exists && !writable(target, old)) return Saved::refused;

  struct stat dst;
  if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return Saved::failed;
  Step step = Step::denied;
  if (writable(dir, dst)) {
    step = via_temp(target, dir, bytes, exists ? &old : nullptr, true);
    if (step == Step::no_unnamed) step = via_temp(target, dir, bytes, exists ? &old : nullptr, false);
  }
  switch (step) {
    case Step::done: return Saved::done;
    case Step::denied: return exists ? in_place(target, bytes) : Saved::refused;
    default: return Saved::failed;
  }
}

}  // namespace pc
