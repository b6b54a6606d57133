/*
 * Turns key script text into the list of Input records that input_reset queues. One pass from left
 * to right takes a plain character as a key, or splits the body of a <...> at its spaces and
 * matches the first word against the table of fixed keys, then against the other inputs. Numbers
 * and shot names are checked before their record is stored. The first error ends the parse, and
 * only the key table outlives a call.
 */
#include "pc/keyscript.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "pc/console.h"

namespace pc {

namespace {

const std::map<std::string, std::string>& named_keys() {
  static const std::map<std::string, std::string> table = [] {
    // The two-byte entries give their length because a string made from the bare literal would end
    // at its leading zero. The letter is the scan code as a character: H is 72, the up arrow.
    std::map<std::string, std::string> t = {
        {"Esc", "\x1b"}, {"Enter", "\r"}, {"BS", "\b"}, {"Tab", "\t"}, {"lt", "<"},
        {"Up", std::string("\0H", 2)},   {"Down", std::string("\0P", 2)},
        {"Left", std::string("\0K", 2)}, {"Right", std::string("\0M", 2)},
        {"Home", std::string("\0G", 2)}, {"End", std::string("\0O", 2)},
        {"PgUp", std::string("\0I", 2)}, {"PgDn", std::string("\0Q", 2)},
    };
    for (int f = 1; f <= 10; ++f) t["F" + std::to_string(f)] = std::string(1, '\0') + char(58 + f);
    // C-a is 1 and C-z is 26. C-c stays out so that the lookup misses it and the parser reaches
    // its Break case.
    for (char c = 'a'; c <= 'z'; ++c)
      if (c != 'c') t[std::string("C-") + c] = std::string(1, char(c - 'a' + 1));
    return t;
  }();
  return table;
}

// A decimal integer; a number beyond the range of long is no number.
bool parse_int(const std::string& s, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol signals overflow through errno but does not clear it, so a stale ERANGE would refuse a
  // good number.
  errno = 0;
  v = std::strtol(s.c_str(), &end, 10);
  return *end == '\0' && errno != ERANGE;
}

// Longer than any wait a script can mean, short enough to pass in seconds.
constexpr long kMaxIdle = 1000000000;

// Shot names become file names: keep them to one plain path component.
bool valid_shot_name(const std::string& s) {
  // Refusing a leading dot rules out . and .. too; a slash fails the character check below.
  if (s.empty() || s[0] == '.' || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

// "U+20AC" for the UTF-8 text of one character: the message shows the
// character on a console that may have no glyph for it.
std::string code_point(const std::string& ch) {
  unsigned char c = static_cast<unsigned char>(ch[0]);
  // The lead byte gives its low bits, each later byte six more: E2 82 AC goes 2, 0x82, 0x20AC.
  char32_t u = ch.size() == 4 ? c & 0x07 : ch.size() == 3 ? c & 0x0F : ch.size() == 2 ? c & 0x1F : c;
  for (std::size_t k = 1; k < ch.size(); ++k) u = (u << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
  return buf;
}

}  // namespace

// After a failure out still holds the inputs parsed before the error.
bool parse_key_script(std::string_view text, std::vector<Input>& out, std::string& error) {
  out.clear();
  int line = 1;
  auto fail = [&](const std::string& what) {
    error = "key script line " + std::to_string(line) + ": " + what;
    return false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') { ++line; ++i; continue; }
    if (c == '\r') { ++i; continue; }
    if (c != '<') {
      // One character, which may be several UTF-8 bytes: its CP437 code is the key.
      std::size_t len = 1;
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0xC0) len = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : 2;
      std::string ch(text.substr(i, len));
      Input in;
      in.kind = Input::Key;
      in.bytes = u < 0x80 ? ch : utf8_to_cp437(ch);
      // A typed ? is below 0x80 and passes; only one that came out of the conversion is refused.
      if (u >= 0x80 && in.bytes == "?") return fail("character without a keyboard code: " + ch + " (" + code_point(ch) + ")");
      out.push_back(in);
      i += len;
      continue;
    }
    // A tag must close on its own line, so newlines, counted only outside tags, still give the
    // right line number.
    std::size_t close = text.find('>', i);
    std::size_t nl = text.find('\n', i);
    if (close == std::string_view::npos || (nl != std::string_view::npos && nl < close))
      return fail("'<' without a closing '>'");
    std::string body(text.substr(i + 1, close - i - 1));
    i = close + 1;
    std::vector<std::string> words;
    {
      std::size_t p = 0;
      while (p < body.size()) {
        while (p < body.size() && body[p] == ' ') ++p;
        std::size_t q = p;
        while (q < body.size() && body[q] != ' ') ++q;
        if (q > p) words.push_back(body.substr(p, q - p));
        p = q;
      }
    }
    if (words.empty()) return fail("empty input name <>");
    const std::string& name = words[0];
    Input in;
    auto it = named_keys().find(name);
    if (it != named_keys().end() && words.size() == 1) {
      in.kind = Input::Key;
      in.bytes = it->second;
    } else if ((name == "Break" || name == "C-c") && words.size() == 1) {
      in.kind = Input::Break;
    } else if (name == "LClick" && words.size() == 1) {
      in.kind = Input::LClick;
    } else if (name == "RClick" && words.size() == 1) {
      in.kind = Input::RClick;
    } else if (name == "Move") {
      long dx, dy;
      // The word count comes first so that both arguments exist, the range last, once both are
      // parsed. The bound also lets the values fit an int.
      if (words.size() != 3 || !parse_int(words[1], dx) || !parse_int(words[2], dy) ||
          dx < -100000 || dx > 100000 || dy < -100000 || dy > 100000)
        return fail("<Move DX DY> needs two integers: <" + body + ">");
      in.kind = Input::Move;
      in.dx = static_cast<int>(dx);
      in.dy = static_cast<int>(dy);
    } else if (name == "Idle") {
      long n;
      if (words.size() != 2 || !parse_int(words[1], n) || n < 0 || n > kMaxIdle)
        return fail("<Idle N> needs a count from 0 to 1000000000: <" + body + ">");
      in.kind = Input::Idle;
      in.n = n;
    } else if (name == "Shot") {
      if (words.size() != 2 || !valid_shot_name(words[1]))
        return fail("<Shot NAME> needs a plain name (letters, digits, _ - .): <" + body + ">");
      in.kind = Input::Shot;
      in.name = words[1];
    } else {
      return fail("unknown input <" + body + ">");
    }
    out.push_back(in);
  }
  return true;
}

}  // namespace pc
