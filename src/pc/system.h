// Clock, environment, files and the command interpreter.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct DateTime {
  int year, month, day, hour, minute, second, hundredths;
};
// Local time now, or SOURCE_DATE_EPOCH (UTC) when it is set: then the clock
// does not advance.
DateTime clock_now();
// SOURCE_DATE_EPOCH in seconds; none when it is unset or empty. A value that
// is not a whole number of seconds from 0 (1970) to the end of the year 9999
// throws ProgramEnd with status 2.
std::optional<long long> fixed_clock_seconds();
std::string date_text();  // "MM/DD/YY"
std::string time_text();  // "hh:mm:ss.cc"

std::optional<std::string> env(const char* name);
bool file_exists(const std::string& path);

// The installed data folder: share/tyrax beside the bin folder of the
// running program (links resolved), wherever the installation was put or
// unpacked; none when the program's own path cannot be read.
std::vector<std::string> data_dirs();

// Runs the user's command interpreter ($SHELL, else /bin/sh) in the terminal
// that started the program and waits for it; returns its exit status.
int run_shell();

}  // namespace pc
