#include "macro/macfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "pc/replace_file.h"

namespace {

// Reading goes through a stream; writing keeps the whole file in memory and
// saves it after every line through the safe save, so that the file on the
// disk is always a whole macro (the recording survives a Quit or a crash),
// and a file that cannot be written is never left half replaced.
std::FILE* mac_fp = nullptr;
bool mac_writing = false;
std::string mac_path;
std::string mac_text;
bool mac_failed = false;  // a write failed since the unit was connected

}  // namespace

bool mac_open_read(const std::string& path) {
  mac_close();
  // Only a file opens: a directory of that name is no macro file, and a FIFO
  // must not hold the program at its open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(mac_fp = ::fdopen(fd, "rb"))) {
    ::close(fd);
    return false;
  }
  return true;
}

bool mac_open_write(const std::string& path) {
  mac_close();
  if (pc::replace_file(path, "") != pc::Saved::done) return false;
  mac_writing = true;
  mac_path = path;
  mac_text.clear();
  mac_failed = false;
  return true;
}

bool mac_close() {
  bool ok = true;
  if (mac_fp && std::fclose(mac_fp) != 0) ok = false;
  if (mac_writing && mac_failed) ok = false;
  mac_fp = nullptr;
  mac_writing = false;
  mac_failed = false;
  mac_text.clear();
  return ok;
}

bool mac_is_open() { return mac_fp != nullptr || mac_writing; }
bool mac_is_reading() { return mac_fp != nullptr; }

MacRead mac_read_line(std::string& line, int maxlen) {
  line.clear();
  if (!mac_fp) return MacRead::error;
  int c = std::fgetc(mac_fp);
  if (c == EOF) return std::ferror(mac_fp) ? MacRead::error : MacRead::end;
  for (; c != EOF && c != '\n'; c = std::fgetc(mac_fp)) {
    if (static_cast<int>(line.size()) < maxlen) line.push_back(static_cast<char>(c));
  }
  if (c == EOF && std::ferror(mac_fp)) return MacRead::error;
  // A CR before the LF belongs to the line end, not to the text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return MacRead::ok;
}

bool mac_write_line(std::string_view text) {
  if (!mac_writing) return false;
  mac_text.append(text);
  mac_text += "\r\n";
  bool ok = pc::replace_file(mac_path, mac_text) == pc::Saved::done;
  if (!ok) mac_failed = true;
  return ok;
}
