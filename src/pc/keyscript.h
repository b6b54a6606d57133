// Key scripts: every character is its key, newline and carriage return are
// ignored, and '<' starts a named input (<Esc> <Enter> <BS> <Tab> <Up> <Down>
// <Left> <Right> <Home> <End> <PgUp> <PgDn> <F1>..<F10> <C-a>..<C-z> <Break>
// <LClick> <RClick> <Move DX DY> <Idle N> <Shot NAME> <lt>).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct Input {
  enum Kind { Key, Break, LClick, RClick, Move, Idle, Shot, Close } kind = Key;
  std::string bytes;  // Key: the DOS byte sequence (one byte, or 0 + scan code)
  int dx = 0, dy = 0; // Move
  long n = 0;         // Idle
  std::string name;   // Shot
};

// Parses a whole script. On a malformed script returns false with a message
// naming the line and the offending text.
bool parse_key_script(std::string_view text, std::vector<Input>& out, std::string& error);

}  // namespace pc
