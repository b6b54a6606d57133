#include "ui/macfile.h"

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
MacLines mac_in;  // the macro file while a macro is played
bool mac_writing = false;
std::string mac_path;
std::string mac_text;
bool mac_failed = false;  // a write failed since the file was opened

}  // namespace

bool MacLines::open(const std::string& path) {
  close();
  // Only a file opens: a directory of that name is no macro file, and a FIFO
  // must not hold the program at its open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(fp_ = ::fdopen(fd, "rb"))) {
    ::close(fd);
    return false;
  }
  return true;
}

bool MacLines::close() {
  bool ok = !fp_ || std::fclose(fp_) == 0;
  fp_ = nullptr;
  return ok;
}

MacRead MacLines::read_line(std::string& line, int maxlen) {
  line.clear();
  if (!fp_) return MacRead::error;
  int c = std::fgetc(fp_);
  if (c == EOF) return std::ferror(fp_) ? MacRead::error : MacRead::end;
  for (; c != EOF && c != '\n'; c = std::fgetc(fp_)) {
    if (static_cast<int>(line.size()) < maxlen) line.push_back(static_cast<char>(c));
  }
  if (c == EOF && std::ferror(fp_)) return MacRead::error;
  // A CR before the LF belongs to the line end, not to the text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return MacRead::ok;
}

bool mac_open_read(const std::string& path) {
  mac_close();
  return mac_in.open(path);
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
  bool ok = mac_in.close();
  if (mac_writing && mac_failed) ok = false;
  mac_writing = false;
  mac_failed = false;
  mac_text.clear();
  return ok;
}

bool mac_is_open() { return mac_in.is_open() || mac_writing; }
bool mac_is_reading() { return mac_in.is_open(); }

MacRead mac_read_line(std::string& line, int maxlen) { return mac_in.read_line(line, maxlen); }

bool mac_write_line(std::string_view text) {
  if (!mac_writing) return false;
  mac_text.append(text);
  mac_text += "\r\n";
  bool ok = pc::replace_file(mac_path, mac_text) == pc::Saved::done;
  if (!ok) mac_failed = true;
  return ok;
}
