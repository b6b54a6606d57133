// The records of the macro file: how each action of the user is written as
// lines, and what a line read back is. Pure text, no file: the command
// reader and the value editors write and read them through the macro file.
//
//   " menu: NAME" and ".k"   a menu key k typed in menu NAME
//   "&  pause the macro", "" a pause (Ctrl-W)
//   "#r" G12.5               a real accepted   (value in columns 3-14)
//   "#i" I8                  an integer        (columns 3-10)
//   "#s" text                a text, its whole declared length (column 3 on)
//   "#e"                     an escaped entry
// Every other line is a comment to both readers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writing: the lines of one record, in order.
std::vector<std::string> mac_key_record(std::string_view menu, char key);
std::vector<std::string> mac_pause_record();
std::string mac_real_record(float x);
std::string mac_int_record(std::int16_t i);
std::string mac_text_record(std::string_view text);
std::string mac_escape_record();

// Reading: what a line is (by its first one or two characters).
enum class MacLine { key, pause, real, integer, text, escape, other };
MacLine mac_line_kind(std::string_view line);
// The key of a key line ('.' alone gives a blank).
char mac_line_key(std::string_view line);
// The value field of a real, integer or text record: columns 3-14, 3-10, or
// the n characters from column 3 (blank padded; a text record's field).
std::string mac_real_field(std::string_view line);
std::string mac_int_field(std::string_view line);
std::string mac_text_field(std::string_view line, int n);
