// Unit 25, the macro file: a text file of CR LF lines, connected for writing
// while a macro is recorded and for reading while one is played, never both.
// The command reader and the value editors read and write their records
// through it; starting and stopping a macro opens and closes it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

enum class MacRead { ok, end, error };  // a line, end of file, a read failure

bool mac_open_read(const std::string& path);   // false when it cannot be opened
bool mac_open_write(const std::string& path);  // created, or rewritten from its start
// Closes the file; false when closing failed or an earlier write on it did.
// Closing when no file is open does nothing and succeeds.
bool mac_close();
bool mac_is_open();
bool mac_is_reading();

// Reads the next line without its CR LF (or LF), keeping at most maxlen
// characters (the rest of a longer line is dropped).
MacRead mac_read_line(std::string& line, int maxlen);

// No macro the program records comes near this: a larger file is no macro file.
constexpr std::size_t kMacMaxBytes = std::size_t{16} << 20;

// A text file read line by line as the macro file is read, but beside it: the key
// table "tyxkeys.sav" is read this way, so that a function key pressed while
// a macro is recorded does not cut the recording off. The file is read whole
// when it is opened; a read that failed part way gives its lines up to the
// failure, then MacRead::error.
class MacLines {
 public:
  MacLines() = default;
  MacLines(const MacLines&) = delete;
  MacLines& operator=(const MacLines&) = delete;
  ~MacLines() { close(); }
  // False when it cannot be opened: not there, not a regular file, larger than kMacMaxBytes.
  bool open(const std::string& path);
  MacRead read_line(std::string& line, int maxlen);
  bool close();  // false when closing failed
  bool is_open() const { return open_; }
 private:
  bool open_ = false;
  bool failed_ = false;  // the read stopped at an error after the bytes held
  std::string bytes_;
  std::size_t at_ = 0;
};
// Writes text and CR LF. A failure is remembered and reported by mac_close.
bool mac_write_line(std::string_view text);
// The system's reason (an errno value) the last open for writing or the
// first failed write of the macro file failed; 0 when none did.
int mac_error();
