// Unit 25, the macro file: a text file of CR LF lines, connected for writing
// while a macro is recorded and for reading while one is played, never both.
// The command reader and the value editors read and write their records
// through it; starting and stopping a macro opens and closes it.
#pragma once
#include <cstdio>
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

// A text file read line by line as the macro file is read, but beside it: the key
// table "tyxkeys.sav" is read this way, so that a function key pressed while
// a macro is recorded does not cut the recording off.
class MacLines {
 public:
  MacLines() = default;
  MacLines(const MacLines&) = delete;
  MacLines& operator=(const MacLines&) = delete;
  ~MacLines() { close(); }
  bool open(const std::string& path);  // false when it cannot be opened (not a file)
  MacRead read_line(std::string& line, int maxlen);
  bool close();  // false when closing failed
  bool is_open() const { return fp_ != nullptr; }
 private:
  std::FILE* fp_ = nullptr;
};
// Writes text and CR LF. A failure is remembered and reported by mac_close.
bool mac_write_line(std::string_view text);
