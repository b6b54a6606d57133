#include "macro/macfile.h"

#include <cstdio>

namespace {

std::FILE* mac_fp = nullptr;
bool mac_reading = false;
bool mac_failed = false;  // a write failed since the unit was connected

bool mac_open(const std::string& path, const char* mode, bool reading) {
  mac_close();
  mac_fp = std::fopen(path.c_str(), mode);
  mac_reading = reading;
  mac_failed = false;
  return mac_fp != nullptr;
}

}  // namespace

bool mac_open_read(const std::string& path) { return mac_open(path, "rb", true); }
bool mac_open_write(const std::string& path) { return mac_open(path, "wb", false); }

bool mac_close() {
  if (!mac_fp) return true;
  bool ok = !mac_failed;
  if (!mac_reading && std::fflush(mac_fp) != 0) ok = false;
  if (std::fclose(mac_fp) != 0) ok = false;
  mac_fp = nullptr;
  mac_failed = false;
  return ok;
}

bool mac_is_open() { return mac_fp != nullptr; }
bool mac_is_reading() { return mac_fp != nullptr && mac_reading; }

MacRead mac_read_line(std::string& line, int maxlen) {
  line.clear();
  if (!mac_fp || !mac_reading) return MacRead::error;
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
  if (!mac_fp || mac_reading) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), mac_fp) == text.size() &&
            std::fputs("\r\n", mac_fp) >= 0;
  if (!ok) mac_failed = true;
  return ok;
}
