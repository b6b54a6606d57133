#include "ui/macfile.h"

#include "common/lines.h"
#include "pc/read_file.h"
#include "pc/replace_file.h"

namespace {

// Reading takes the file in whole at its open; writing keeps the whole file in memory and
// saves it after every line through the safe save, so that the file on the
// disk is always a whole macro (the recording survives a Quit or a crash),
// and a file that cannot be written is never left half replaced.
MacLines mac_in;  // the macro file while a macro is played
bool mac_writing = false;
std::string mac_path;
std::string mac_text;
bool mac_failed = false;  // a write failed since the file was opened
int mac_errno = 0;        // mac_error()

}  // namespace

bool MacLines::open(const std::string& path) {
  close();
  // Only a file opens: a directory of that name is no macro file, and a FIFO
  // must not hold the program at its open.
  pc::FileRead f = pc::read_regular_file(path, kMacMaxBytes);
  if (f.fault != pc::ReadFault::none && f.fault != pc::ReadFault::read_error) return false;
  open_ = true;
  failed_ = f.fault == pc::ReadFault::read_error;
  bytes_ = std::move(f.bytes);
  at_ = 0;
  return true;
}

bool MacLines::close() {
  open_ = false;
  failed_ = false;
  bytes_.clear();
  bytes_.shrink_to_fit();
  at_ = 0;
  return true;
}

MacRead MacLines::read_line(std::string& line, int maxlen) {
  line.clear();
  if (!open_) return MacRead::error;
  TextLine l;
  if (!next_line(bytes_, at_, l)) return failed_ ? MacRead::error : MacRead::end;
  // The bytes after the last LF were cut short by the failed read: no line.
  if (!l.ended && failed_) return MacRead::error;
  std::string_view kept = l.text;
  if (maxlen < 0) maxlen = 0;
  if (kept.size() >= static_cast<std::size_t>(maxlen)) {
    // The rest of a long line is dropped, and a CR the kept part then ends
    // with is taken for the line end.
    kept = kept.substr(0, static_cast<std::size_t>(maxlen));
    if (!kept.empty() && kept.back() == '\r') kept.remove_suffix(1);
  }
  line.assign(kept);
  return MacRead::ok;
}

bool mac_open_read(const std::string& path) {
  mac_close();
  return mac_in.open(path);
}

bool mac_open_write(const std::string& path) {
  mac_close();
  mac_errno = 0;
  if (pc::replace_file(path, "") != pc::Saved::done) {
    mac_errno = pc::last_save_error();
    return false;
  }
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
  if (!ok && !mac_failed) mac_errno = pc::last_save_error();
  if (!ok) mac_failed = true;
  return ok;
}

int mac_error() { return mac_errno; }
