// replace_file: a temporary file beside the target, synced and renamed over it.
#include "pc/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

namespace pc {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

int save_error = 0;                   // last_save_error()
void (*hook_before_rename)() = nullptr;
int hook_write_fault = 0;

// The errno every write fails with under test, 0 normally.
int write_fault() {
  if (hook_write_fault != 0) return hook_write_fault;
  const char* v = std::getenv("TYRAX_SAVE_FAULT");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long e = std::strtol(v, &end, 10);
  return *end == '\0' && e > 0 && e < 4096 ? static_cast<int>(e) : 0;
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ".NAME.tyrax-": what every temporary name of target starts with.
std::string temp_stem(const std::string& target) {
  return "." + base_of(target).substr(0, kTempStemMax) + ".tyrax-";
}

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
  // An empty file takes no room: a full disk stops the first byte, not the file's making.
  if (int fault = bytes.empty() ? 0 : write_fault()) {
    errno = fault;
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;  // nothing taken: the disk has no room
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// dir/.NAME.tyrax-PID-XXXXXX, six letters or digits no other save of this moment uses.
std::string temp_name(const std::string& target) {
  static std::mt19937 gen{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
  std::string s = dir_of(target) + "/" + temp_stem(target) + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 6; ++i) s += kChars[pick(gen)];
  return s;
}

// Removes the temporary files a killed save of target left: names of our
// pattern for target whose process is gone. Another process's save in
// progress, and anything not of the pattern, stay.
void remove_stale_temps(const std::string& target, const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const std::string stem = temp_stem(target);
  while (const struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.substr(0, stem.size()) != stem) continue;
    long pid = 0;
    if (!is_temp_name_of(target, name, pid)) continue;
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::string path = dir + "/" + std::string(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(d);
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
  if (fd < 0) {
    save_error = errno;
    return is_denied(errno) ? Saved::refused : Saved::failed;
  }
  off_t size = static_cast<off_t>(bytes.size());
  bool ok = true;
  // Reserve the room first: a full disk then fails before a byte is overwritten.
  if (int fault = size > 0 ? write_fault() : 0) {
    errno = fault;
    ok = false;
  } else if (size > 0 && ::fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
    ok = false;
  }
  ok = ok && write_all(fd, bytes, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  if (!ok) save_error = errno;
  if (::close(fd) != 0 && ok) {
    save_error = errno;
    ok = false;
  }
  return ok ? Saved::done : Saved::failed;
}

enum class Step { done, denied, failed, no_unnamed };

// Writes bytes to a temporary file beside target (unnamed, or named from the
// start) and renames it over target.
Step via_temp(const std::string& target, const std::string& dir, std::string_view bytes,
              const struct stat* old, bool unnamed) {
  std::string tmp;  // the temporary file's name once it has one
  int fd = unnamed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : open_named(target, tmp);
  if (fd < 0) {
    save_error = errno;
    return is_denied(errno) ? Step::denied : unnamed ? Step::no_unnamed : Step::failed;
  }

  bool ok = write_all(fd, bytes, 0);
  if (ok && old) {
    ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    struct stat now;
    if (ok && ::fstat(fd, &now) == 0 && (now.st_uid != old->st_uid || now.st_gid != old->st_gid))
      (void)!::fchown(fd, old->st_uid, old->st_gid);  // only a privileged user may; otherwise the saver owns it
  }
  ok = ok && ::fsync(fd) == 0;
  if (!ok) save_error = errno;
  if (ok && unnamed) {
    std::optional<std::string> linked = link_unnamed(fd, target);
    if (!linked) {
      save_error = errno;
      ::close(fd);
      return Step::no_unnamed;  // no way to name it here: written again as a named file
    }
    tmp = *linked;
  }
  if (::close(fd) != 0 && ok) {
    save_error = errno;
    ok = false;
  }
  if (!ok) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    return Step::failed;
  }
  if (hook_before_rename) hook_before_rename();
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;  // a sticky directory keeps another user's file from being renamed over
    save_error = err;
    ::unlink(tmp.c_str());
    return is_denied(err) ? Step::denied : Step::failed;
  }
  sync_dir(dir);
  return Step::done;
}

}  // namespace

Saved replace_file(const std::string& name, std::string_view bytes) {
  save_error = ENOENT;
  if (name.empty()) return Saved::failed;
  std::optional<std::string> found = final_target(name);
  save_error = ELOOP;
  if (!found) return Saved::failed;
  const std::string& target = *found;
  const std::string dir = dir_of(target);

  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  save_error = exists && S_ISDIR(old.st_mode) ? EISDIR : 0;
  if (exists && !S_ISREG(old.st_mode)) return Saved::failed;
  save_error = EACCES;  // what the permission bits deny (see writable)
  if (exists && !writable(target, old)) return Saved::refused;

  struct stat dst;
  if (::stat(dir.c_str(), &dst) != 0) {
    save_error = errno;
    return Saved::failed;
  }
  save_error = ENOTDIR;
  if (!S_ISDIR(dst.st_mode)) return Saved::failed;
  save_error = EACCES;
  Step step = Step::denied;
  if (writable(dir, dst)) {
    remove_stale_temps(target, dir);
    step = via_temp(target, dir, bytes, exists ? &old : nullptr, true);
    if (step == Step::no_unnamed) step = via_temp(target, dir, bytes, exists ? &old : nullptr, false);
  }
  Saved saved = Saved::failed;
  switch (step) {
    case Step::done: saved = Saved::done; break;
    case Step::denied: saved = exists ? in_place(target, bytes) : Saved::refused; break;
    default: break;
  }
  if (saved == Saved::done) save_error = 0;
  return saved;
}

int last_save_error() { return save_error; }

std::string save_reason(int err) { return err == 0 ? std::string() : std::string(std::strerror(err)); }

bool is_temp_name_of(const std::string& target, std::string_view name, long& pid) {
  const std::string stem = temp_stem(target);
  if (name.substr(0, stem.size()) != stem) return false;
  name.remove_prefix(stem.size());
  // PID: decimal digits, no leading zero; then "-" and six letters or digits, nothing after.
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9 || name[0] == '0' || name.size() != digits + 7 || name[digits] != '-') return false;
  for (std::size_t k = digits + 1; k < name.size(); ++k)
    if (!is_alnum(name[k])) return false;
  pid = std::stol(std::string(name.substr(0, digits)));
  return true;
}

void set_save_test_hooks(void (*before_rename)(), int write_fault) {
  hook_before_rename = before_rename;
  hook_write_fault = write_fault;
}

}  // namespace pc
