// The scratch files: created exclusively, unlinked at once, holding
// length-framed records ([bytes][payload][bytes], 32-bit byte counts).
#include "measure/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_end.h"
#include "state/state.h"

namespace {

constexpr int kFirst = kUnitChirp, kLast = kUnitXb;
int fds[kLast - kFirst + 1] = {-1, -1, -1};

int& fd_of(int unit) {
  if (unit < kFirst || unit > kLast) throw ProgramEnd{"scratch unit " + std::to_string(unit) + " does not exist", 1};
  return fds[unit - kFirst];
}

[[noreturn]] void io_error(int unit, const char* what) {
  throw ProgramEnd{"scratch file unit " + std::to_string(unit) + ": " + what, 1};
}

int open_fd(int unit) {
  if (fd_of(unit) < 0) io_error(unit, "not open");
  return fd_of(unit);
}

// The lock that tells a starting program this file is in use (see the
// header). Taken at once after the creation; a file someone else's sweep
// holds for that moment is ours all the same, by its descriptor.
void hold(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

// A fresh file at path, never an existing one: O_EXCL refuses any entry of
// that name, O_NOFOLLOW a planted link. When the name is taken a unique
// name beside it serves. The name is removed once the file is open.
int create_unnamed(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::string used = path;
  if (fd < 0) {
    if (errno != EEXIST) return -1;
    used = path + "XXXXXX";
    fd = ::mkostemp(used.data(), O_CLOEXEC);
    if (fd < 0) return -1;
  }
  hold(fd);
  ::unlink(used.c_str());
  return fd;
}

// A file that never has a name, in the current directory.
int create_in_cwd(int unit) {
#ifdef O_TMPFILE
  int fd = ::open(".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string t = "./$$$$$$$" + std::to_string(unit - kFirst + 1) + ".tmpXXXXXX";
  int fd2 = ::mkostemp(t.data(), O_CLOEXEC);
  if (fd2 >= 0) {
    hold(fd2);
    ::unlink(t.c_str());
  }
  return fd2;
}

bool unique_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// name is one of the scratch names: base, then (when suffix_only, must be)
// the six characters mkostemp puts after it.
bool is_scratch_name(std::string_view name, const std::string& base, bool suffix_only) {
  if (name.substr(0, base.size()) != base) return false;
  name.remove_prefix(base.size());
  if (name.empty()) return !suffix_only;
  if (name.size() != 6) return false;
  for (char c : name)
    if (!unique_char(c)) return false;
  return true;
}

// Removes path when it is a stale scratch file: an empty regular file of
// this user that no one holds locked (the file checked is the one locked).
void remove_if_stale(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid()) return;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_dev == st.st_dev &&
      held.st_ino == st.st_ino && held.st_size == 0)
    ::unlink(path.c_str());
  ::close(fd);
}

// The stale scratch files among the names that start with prefix (a
// directory and the start of a name, as the scratch paths are made).
void sweep(const std::string& prefix, bool suffix_only) {
  std::size_t slash = prefix.rfind('/');
  std::string dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  std::string lead = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> found;
  while (const struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    for (int k = 1; k <= kLast - kFirst + 1; ++k)
      if (is_scratch_name(name, lead + "$$$$$$$" + std::to_string(k) + ".tmp", suffix_only)) {
        found.emplace_back(name);
        break;
      }
  }
  ::closedir(d);
  for (const std::string& name : found) remove_if_stale((slash == std::string::npos ? "" : dir) + name);
}

void put(int unit, const void* p, std::size_t len) {
  int fd = open_fd(unit);
  const char* c = static_cast<const char*>(p);
  while (len > 0) {
    ssize_t k = ::write(fd, c, len);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) io_error(unit, "write failed");
    c += k;
    len -= static_cast<std::size_t>(k);
  }
}

void get(int unit, void* p, std::size_t len) {
  int fd = open_fd(unit);
  char* c = static_cast<char*>(p);
  while (len > 0) {
    ssize_t k = ::read(fd, c, len);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) io_error(unit, "read failed");
    if (k == 0) io_error(unit, "end of file");
    c += k;
    len -= static_cast<std::size_t>(k);
  }
}

void put_record(int unit, const void* p, std::uint32_t bytes) {
  put(unit, &bytes, 4);
  put(unit, p, bytes);
  put(unit, &bytes, 4);
  int fd = open_fd(unit);
  off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 || ::ftruncate(fd, here) != 0) io_error(unit, "write failed");
}

// Reads the first want bytes of the next record into p and skips the rest.
void get_record(int unit, void* p, std::uint32_t want) {
  std::uint32_t head = 0, tail = 0;
  get(unit, &head, 4);
  if (want > head) io_error(unit, "record too short");
  get(unit, p, want);
  if (::lseek(open_fd(unit), static_cast<off_t>(head - want), SEEK_CUR) < 0) io_error(unit, "read failed");
  get(unit, &tail, 4);
  if (tail != head) io_error(unit, "damaged record");
}

}  // namespace

void scratch_remove_stale() {
  if (scrdir.ltmp > 0)
    sweep(std::string(scrdir.tmpdir.sub(1, scrdir.ltmp)), false);
  else
    sweep("./", true);  // the current directory: only the unique names are made there
}

bool scratch_open(int unit) {
  scratch_close(unit);
  int fd;
  if (scrdir.ltmp > 0) {
    std::string path(scrdir.tmpdir.sub(1, scrdir.ltmp));
    const Text<16>& nm = scrdir.tmpname(unit - kFirst + 1);
    for (std::size_t k = 0; k < nm.size() && nm[k] != '\0'; ++k) path += nm[k];
    fd = create_unnamed(path);
  } else {
    fd = create_in_cwd(unit);
  }
  if (fd < 0) return false;
  fd_of(unit) = fd;
  return true;
}

void scratch_close(int unit) {
  int& fd = fd_of(unit);
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool scratch_is_open(int unit) { return fd_of(unit) >= 0; }

void scratch_close_all() {
  for (int u = kFirst; u <= kLast; ++u) scratch_close(u);
}

void scratch_rewind(int unit) {
  if (::lseek(open_fd(unit), 0, SEEK_SET) < 0) io_error(unit, "rewind failed");
}

void scratch_write(int unit, const float* x, int n) {
  if (n < 0) n = 0;
  std::int32_t count = n;
  put_record(unit, &count, 4);
  put_record(unit, x, static_cast<std::uint32_t>(n) * 4u);
}

int scratch_read(int unit, float* x, int n) {
  std::int32_t count = 0;
  get_record(unit, &count, 4);
  if (n < 0) n = count < 0 ? 0 : count;
  get_record(unit, x, static_cast<std::uint32_t>(n) * 4u);
  return count;
}
