/*
 * Keeps a character screen in memory and copies what is written to it to standard output and to
 * the trace. console_write takes CP437 bytes one at a time: put_char stores them in the shared
 * video state, a UTF-8 copy is gathered for standard output, and line_buf collects the raw bytes
 * until a line feed hands them to the trace. Clearing and cursor moves change only the video
 * state. One table of the upper 128 characters serves both directions of conversion.
 */
#include "pc/console.h"

#include <cstdio>
#include <cstring>

#include "pc/trace.h"
#include "pc/video.h"

namespace pc {

namespace {

// Unicode code points of CP437 128..255.
const char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are enough because every value in kHigh lies below 0x10000; 0x2591, for example,
// becomes E2 96 91.
void put_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Persists between calls, so a line written in pieces reaches the trace whole.
std::string line_buf;  // the console line being written, for the trace

void scroll() {
  // Source and target overlap, hence memmove; the size leaves out one row because only the rows
  // below the first move up.
  std::memmove(video.text_ch[0], video.text_ch[1], sizeof video.text_ch - kTextCols);
  std::memmove(video.text_attr[0], video.text_attr[1], sizeof video.text_attr - kTextCols);
  std::memset(video.text_ch[kTextRows - 1], ' ', kTextCols);
  std::memset(video.text_attr[kTextRows - 1], 7, kTextCols);
  video.text_row = kTextRows - 1;
}

// The column stays as it is; returning to the left edge takes a carriage return.
void newline() {
  if (++video.text_row >= kTextRows) scroll();
}

void put_char(unsigned char c) {
  // The wrap waits for the next character: after the last column is filled text_col equals
  // kTextCols, so a full line followed by CR LF uses one row, not two.
  if (video.text_col >= kTextCols) {
    video.text_col = 0;
    newline();
  }
  video.text_ch[video.text_row][video.text_col] = c;
  video.text_attr[video.text_row][video.text_col] = 7;
  ++video.text_col;
}

}  // namespace

std::string cp437_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    put_utf8(out, c < 128 ? char32_t(c) : kHigh[c - 128]);
  }
  return out;
}

std::string utf8_to_cp437(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t u;
    std::size_t len;
    if (c < 0x80) { u = c; len = 1; }
    else if (c >= 0xF0) { u = c & 0x07; len = 4; }
    else if (c >= 0xE0) { u = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { u = c & 0x1F; len = 2; }
    else { out += '?'; ++i; continue; }
    // A sequence cut off by the end of the text yields a single '?'.
    if (i + len > s.size()) { out += '?'; break; }
    for (std::size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    if (u < 0x80) { out += static_cast<char>(u); continue; }
    char found = '?';
    for (int k = 0; k < 128; ++k)
      if (kHigh[k] == u) { found = static_cast<char>(128 + k); break; }
    // The table holds the Greek capital omega, 0x03A9, at 234, so both code points share that
    // byte.
    if (u == 0x2126) found = static_cast<char>(234);  // the ohm sign has its own code point
    out += found;
  }
  return out;
}

void console_clear() {
  std::memset(video.text_ch, ' ', sizeof video.text_ch);
  std::memset(video.text_attr, 7, sizeof video.text_attr);
  video.text_row = video.text_col = 0;
  video.dirty = true;
}

void console_set_cursor(int row, int col) {
  video.text_row = row < 0 ? 0 : row >= kTextRows ? kTextRows - 1 : row;
  video.text_col = col < 0 ? 0 : col >= kTextCols ? kTextCols - 1 : col;
}

void console_write(std::string_view s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        video.text_col = 0;
        break;
      case '\n':
        newline();
        out += '\n';
        trace_console(line_buf);
        line_buf.clear();
        break;
      case '\t':
        // Writes at least one blank, so a tab on a stop goes to the next: column 3 advances to 8,
        // column 8 to 16.
        do put_char(' '); while (video.text_col % 8 != 0 && video.text_col < kTextCols);
        out += '\t';
        line_buf += '\t';
        break;
      case 7:
        out += '\a';
        break;
      default:
        put_char(c);
        put_utf8(out, c < 128 ? char32_t(c) : kHigh[c - 128]);
        line_buf += static_cast<char>(c);
    }
  }
  video.dirty = true;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void console_line(std::string_view s) {
  console_write(s);
  console_write("\r\n");
}

void bell() { console_write("\a"); }

}  // namespace pc
