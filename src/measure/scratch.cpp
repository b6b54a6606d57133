// The scratch files: created exclusively, unlinked at once, holding
// length-framed records ([bytes][payload][bytes], 32-bit byte counts).
#include "measure/scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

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
  if (fd2 >= 0) ::unlink(t.c_str());
  return fd2;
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
