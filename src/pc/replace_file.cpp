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
#include <utility>
#include <vector>

namespace pc {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

int save_error = 0;                   // last_save_error()
void (*hook_before_rename)() = nullptr;
void (*hook_step)() = nullptr;        // before each change a FileSet's commit makes
int hook_write_fault = 0;
long hook_fault_at = 0;
long saves = 0;         // the saves this process began: replace_file and FileSet::stage, from 1
long save_now = 0;      // the one whose writes are being made

// A whole positive number from the environment variable, 0 when it holds none.
long env_number(const char* name, long most) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  long e = std::strtol(v, &end, 10);
  return *end == '\0' && e > 0 && e <= most ? e : 0;
}

// The errno every write fails with under test, 0 normally; with a save's
// number given (TYRAX_SAVE_FAULT_AT), only that save's writes fail.
int write_fault() {
  int e = hook_write_fault != 0 ? hook_write_fault : static_cast<int>(env_number("TYRAX_SAVE_FAULT", 4095));
  if (e == 0) return 0;
  long at = hook_fault_at != 0 ? hook_fault_at : env_number("TYRAX_SAVE_FAULT_AT", LONG_MAX);
  return at == 0 || at == save_now ? e : 0;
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

// Write access as the permission bits show it (see the header); when there
// is none, errno says why (EACCES for the bits, EROFS for a read-only file
// system).
bool writable(const std::string& path, const struct stat& st) {
  if (::access(path.c_str(), W_OK) != 0) return false;
  errno = EACCES;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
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
// start), synced and named tmp; the rename is the caller's.
Step write_temp(const std::string& target, const std::string& dir, std::string_view bytes,
                const struct stat* old, bool unnamed, std::string& tmp) {
  tmp.clear();  // the temporary file's name once it has one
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
    tmp.clear();
    return Step::failed;
  }
  return Step::done;
}

// Renames the written temporary file tmp over target; tmp is gone either way.
Step rename_temp(const std::string& tmp, const std::string& target) {
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;  // a sticky directory keeps another user's file from being renamed over
    save_error = err;
    ::unlink(tmp.c_str());
    return is_denied(err) ? Step::denied : Step::failed;
  }
  return Step::done;
}

// Writes bytes to a temporary file beside target and renames it over target.
Step via_temp(const std::string& target, const std::string& dir, std::string_view bytes,
              const struct stat* old, bool unnamed) {
  std::string tmp;
  Step step = write_temp(target, dir, bytes, old, unnamed, tmp);
  if (step != Step::done) return step;
  if (hook_before_rename) hook_before_rename();
  step = rename_temp(tmp, target);
  if (step == Step::done) sync_dir(dir);
  return step;
}

// Where a save of name goes, as the checks before any write find it.
struct Place {
  std::string target, dir;  // the link's final target and its directory
  bool exists = false;
  struct stat old {};       // the target's, when it exists
  bool dir_writable = false;
};

// The checks every save makes before it writes: the result when the save
// goes no further (save_error set), else nothing and the place filled in.
std::optional<Saved> place_of(const std::string& name, Place& pl) {
  save_error = ENOENT;
  if (name.empty()) return Saved::failed;
  std::optional<std::string> found = final_target(name);
  save_error = ELOOP;
  if (!found) return Saved::failed;
  pl.target = *found;
  pl.dir = dir_of(pl.target);

  pl.exists = ::stat(pl.target.c_str(), &pl.old) == 0;
  save_error = pl.exists && S_ISDIR(pl.old.st_mode) ? EISDIR : 0;
  if (pl.exists && !S_ISREG(pl.old.st_mode)) return Saved::failed;
  if (pl.exists && !writable(pl.target, pl.old)) {
    save_error = errno;  // what the permission bits or the file system deny
    return Saved::refused;
  }

  struct stat dst;
  if (::stat(pl.dir.c_str(), &dst) != 0) {
    save_error = errno;
    return Saved::failed;
  }
  save_error = ENOTDIR;
  if (!S_ISDIR(dst.st_mode)) return Saved::failed;
  pl.dir_writable = writable(pl.dir, dst);
  save_error = pl.dir_writable ? 0 : errno;  // why a new file cannot go there
  return std::nullopt;
}

}  // namespace

Saved replace_file(const std::string& name, std::string_view bytes) {
  save_now = ++saves;
  Place pl;
  if (std::optional<Saved> early = place_of(name, pl)) return *early;
  const std::string& target = pl.target;
  const std::string& dir = pl.dir;
  const bool exists = pl.exists;
  const struct stat& old = pl.old;
  Step step = Step::denied;
  if (pl.dir_writable) {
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

// The set: each file's temporary written and named at its stage, all renamed
// at the commit. A file that can only be rewritten in place (a directory that
// takes no new file, a sticky one that keeps us from renaming over it) keeps
// its bytes until then. A member the set no longer has is removed at the
// commit, after the renames.
struct FileSet::Staged {
  std::string name, target, dir, tmp;  // tmp empty: rewritten in place at the commit
  std::string bytes;
  long save = 0;     // its number among the saves (the fault seam's)
  bool gone = false;  // a member removed, not written
  int fd = -1;        // a rewrite's file, open from its reservation to its end
  off_t old_size = 0;
};

namespace {

// A FileSet's steps that change a file: the kill-point seam runs before each.
// TYRAX_SAVE_KILL_AT=N makes the N-th (from 1, over the process) kill the
// process there, for end-to-end tests of what a kill leaves.
void kill_point() {
  if (hook_step) hook_step();
  static long points = 0;
  static const long kill_at = env_number("TYRAX_SAVE_KILL_AT", LONG_MAX);
  if (kill_at != 0 && ++points == kill_at) ::raise(SIGKILL);
}

// What a rewrite in place writes between two kill points: a kill can tear
// the file anywhere, and the tests' kill points fall inside it too.
constexpr std::size_t kRewritePiece = 4096;

// Opens target for its rewrite and reserves room for bytes there without
// changing a byte of it (the size kept), so that a full disk fails before
// any member of the set is touched. -1 with save_error set when it cannot.
int reserve_in_place(const std::string& target, std::string_view bytes, off_t& old_size) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    save_error = errno;
    return -1;
  }
  struct stat st;
  old_size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  const off_t size = static_cast<off_t>(bytes.size());
  int err = 0;
  if (int fault = size > 0 ? write_fault() : 0) {
    err = fault;
  } else if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
             errno != ENOSYS) {
    err = errno;  // a file system that cannot reserve is written as a plain open would
  }
  if (err != 0) {
    save_error = err;
    ::close(fd);
    return -1;
  }
  return fd;
}

// The rewrite of a reserved file: the new bytes from the front, a piece at
// a time, then cut to their length and synced; closes fd.
bool rewrite_in_place(int fd, std::string_view bytes) {
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size(); at += kRewritePiece) {
    kill_point();
    ok = write_all(fd, bytes.substr(at, kRewritePiece), static_cast<off_t>(at));
  }
  if (ok) kill_point();
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  if (!ok) save_error = errno;
  if (::close(fd) != 0 && ok) {
    save_error = errno;
    ok = false;
  }
  return ok;
}

}  // namespace

FileSet::FileSet() = default;
FileSet::~FileSet() { drop(); }

void FileSet::drop() {
  for (Staged& s : staged_) {
    if (!s.tmp.empty()) ::unlink(s.tmp.c_str());
    if (s.fd >= 0) {
      (void)!::ftruncate(s.fd, s.old_size);  // gives back the room reserved beyond its end
      ::close(s.fd);
    }
  }
  staged_.clear();
}

Saved FileSet::stage(const std::string& name, std::string_view bytes) {
  if (broken_) return Saved::failed;
  save_now = ++saves;
  failed_name_ = name;
  Place pl;
  Saved saved = Saved::failed;
  if (std::optional<Saved> early = place_of(name, pl)) {
    saved = *early;
  } else {
    Step step = Step::denied;
    std::string tmp;
    const struct stat* old = pl.exists ? &pl.old : nullptr;
    if (pl.dir_writable) {
      remove_stale_temps(pl.target, pl.dir);
      step = write_temp(pl.target, pl.dir, bytes, old, true, tmp);
      if (step == Step::no_unnamed) step = write_temp(pl.target, pl.dir, bytes, old, false, tmp);
    }
    if (step == Step::done || (step == Step::denied && pl.exists)) {
      Staged s;
      s.name = name;
      s.target = pl.target;
      s.dir = pl.dir;
      s.tmp = step == Step::done ? tmp : std::string();
      s.bytes = std::string(bytes);
      s.save = save_now;
      staged_.push_back(std::move(s));
      saved = Saved::done;
    } else {
      saved = step == Step::denied ? Saved::refused : Saved::failed;
    }
  }
  if (saved == Saved::done) {
    save_error = 0;
    failed_name_.clear();
  } else {
    broken_ = true;
    drop();
  }
  return saved;
}

Saved FileSet::remove(const std::string& name) {
  if (broken_) return Saved::failed;
  failed_name_ = name;
  Saved saved = Saved::done;
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      save_error = errno;
      saved = Saved::failed;
    }
  } else if (!S_ISREG(st.st_mode)) {
    save_error = EISDIR;  // only a file of the set's own is removed, never a link or a directory
    saved = Saved::failed;
  } else {
    const std::string dir = dir_of(name);
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0) {
      save_error = errno;
      saved = Saved::failed;
    } else if (!writable(dir, dst)) {
      save_error = errno;  // a directory that takes no change keeps the name
      saved = Saved::refused;
    } else {
      Staged s;
      s.name = s.target = name;
      s.dir = dir;
      s.gone = true;
      staged_.push_back(std::move(s));
    }
  }
  if (saved == Saved::done) {
    save_error = 0;
    failed_name_.clear();
  } else {
    broken_ = true;
    drop();
  }
  return saved;
}

Saved FileSet::commit() {
  if (broken_) return Saved::failed;
  broken_ = true;  // a set is committed once
  auto fail = [&](Staged& s, Saved st) {
    failed_name_ = s.name;
    drop();
    return st;
  };
  // Room for every rewrite in place reserved before any file is touched:
  // one that cannot be had leaves every file as it was.
  for (Staged& s : staged_) {
    if (s.gone || !s.tmp.empty()) continue;
    save_now = s.save;
    s.fd = reserve_in_place(s.target, s.bytes, s.old_size);
    if (s.fd < 0) return fail(s, is_denied(save_error) ? Saved::refused : Saved::failed);
  }
  for (Staged& s : staged_) {
    if (s.fd < 0) continue;
    save_now = s.save;
    const int fd = std::exchange(s.fd, -1);
    if (!rewrite_in_place(fd, s.bytes)) return fail(s, Saved::failed);
  }
  if (hook_before_rename) hook_before_rename();
  for (Staged& s : staged_) {
    if (s.gone || s.tmp.empty()) continue;
    kill_point();
    const std::string tmp = std::exchange(s.tmp, std::string());
    Step step = rename_temp(tmp, s.target);
    Saved st = step == Step::done ? Saved::done : Saved::failed;
    if (step == Step::denied) {
      save_now = s.save;
      st = in_place(s.target, s.bytes);
    }
    if (st != Saved::done) return fail(s, st);
  }
  // The members the set no longer has go last: a kill before then leaves
  // them beside the new set, their run telling them apart.
  for (Staged& s : staged_) {
    if (!s.gone) continue;
    kill_point();
    if (::unlink(s.target.c_str()) != 0 && errno != ENOENT) {
      save_error = errno;
      return fail(s, Saved::failed);
    }
  }
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    bool seen = false;  // each directory synced once
    for (std::size_t j = 0; j < i && !seen; ++j) seen = staged_[j].dir == staged_[i].dir;
    if (!seen) sync_dir(staged_[i].dir);
  }
  staged_.clear();
  failed_name_.clear();
  save_error = 0;
  return Saved::done;
}

int last_save_error() { return save_error; }

std::string save_reason(int err) { return err == 0 ? std::string() : std::string(std::strerror(err)); }

std::string save_message(const std::string& name, Saved st) {
  std::string reason = save_reason(last_save_error());
  if (reason.empty()) reason = st == Saved::refused ? "write-protected" : "not a file";
  return name + ": not written (" + reason + ")";
}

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

void set_save_kill_point_hook(void (*step)()) { hook_step = step; }

void set_save_test_hooks(void (*before_rename)(), int write_fault, long fault_at) {
  hook_before_rename = before_rename;
  hook_write_fault = write_fault;
  hook_fault_at = fault_at;
  saves = 0;  // fault_at counts from here
}

}  // namespace pc
