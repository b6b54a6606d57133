// read_regular_file: open without waiting, check the open file, read to the bound.
#include "pc/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pc {

namespace {

constexpr std::size_t kChunk = 65536;

FileRead fault(ReadFault f, int err = 0) {
  FileRead r;
  r.fault = f;
  r.err = err;
  return r;
}

}  // namespace

FileRead read_regular_file(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; a
  // terminal named here does not become the program's controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fault(ReadFault::cannot_open, errno);
  FileRead r;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    r = fault(ReadFault::cannot_open, errno);
  } else if (!S_ISREG(st.st_mode)) {
    r = fault(ReadFault::not_regular);
    r.directory = S_ISDIR(st.st_mode);
  } else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
    r = fault(ReadFault::too_large);
  } else {
    r.bytes.reserve(static_cast<std::size_t>(st.st_size));
    for (;;) {
      // One byte past the bound is enough to know the file has grown past it.
      const std::size_t at = r.bytes.size();
      const std::size_t left = max_bytes - at;
      const std::size_t want = left >= kChunk ? kChunk : left + 1;
      r.bytes.resize(at + want);
      ssize_t n = ::read(fd, r.bytes.data() + at, want);
      int err = errno;
      r.bytes.resize(at + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n < 0 && err == EINTR) continue;
      if (n < 0) {
        r.fault = ReadFault::read_error;
        r.err = err;
        break;
      }
      if (n == 0) break;
      if (r.bytes.size() > max_bytes) {
        r = fault(ReadFault::too_large);
        break;
      }
    }
  }
  ::close(fd);
  return r;
}

}  // namespace pc
