// The video adapter: its current mode, an indexed framebuffer of the mode's
// size, the 16-entry palette (entry 0 is the background), the CGA colour
// register and the 80x25 text screen. Drawing code writes pixels here; the
// front ends only show it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The standard 16 colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light green,
// 11 light cyan, 12 light red, 13 light magenta, 14 yellow, 15 white.
extern const Rgb kStdColors[16];

// Mode numbers as the video BIOS and the display table count them.
enum : int {
  kModeText40 = 1, kModeText80 = 3, kModeMonoText = 7,
  kModeCga = 6, kModeEga = 16, kModeVga = 18,
  kModeOrda = 64, kModeOrb640 = 66, kModeHerc = 20, kModeTech = 32,
};

struct ModeInfo {
  int width = 0, height = 0;  // pixels; 0 for text modes
  int colours = 0;            // 2 or 16; 0 for text modes
};
// The geometry of a mode (graphics modes 6, 16, 18, 20, 30-32, 64-67); text
// modes (below 4, and 7) and unknown modes give width 0.
ModeInfo mode_info(int mode);
bool is_text_mode(int mode);

constexpr int kTextCols = 80, kTextRows = 25;

struct VideoState {
  int mode = kModeText80;               // as last set
  int width = 0, height = 0;            // framebuffer size in pixels (0 in text mode)
  int colours = 0;                      // 2 or 16 in graphics modes
  std::vector<std::uint8_t> fb;         // width*height palette indices, row 0 at the top
  std::uint8_t palette[16] = {};        // entry -> standard colour 0..15
  std::uint8_t cga_color = 15;          // CGA colour-select register: colour of pixel value 1
  std::uint8_t text_ch[kTextRows][kTextCols] = {};    // CP437 codes
  std::uint8_t text_attr[kTextRows][kTextCols] = {};  // attribute (7 = grey on black)
  int text_row = 0, text_col = 0;       // text cursor
  bool dirty = true;                    // something changed since the front end showed it
};
extern VideoState video;

// Enters the mode and clears the screen: a graphics mode gets a zeroed
// framebuffer and the default palette (entry i = colour i); a text mode
// gets a blank text screen.
void set_video_mode(int mode);
int video_mode();
bool in_graphics();

// Pixel access in framebuffer coordinates; outside the framebuffer a write is
// ignored and a read gives 0.
inline void put_pixel(int px, int py, std::uint8_t c) {
  if (px < 0 || py < 0 || px >= video.width || py >= video.height) return;
  video.fb[static_cast<std::size_t>(py) * video.width + px] = c;
  video.dirty = true;
}
inline std::uint8_t get_pixel(int px, int py) {
  if (px < 0 || py < 0 || px >= video.width || py >= video.height) return 0;
  return video.fb[static_cast<std::size_t>(py) * video.width + px];
}

void set_palette(int entry, int colour);  // EGA/VGA palette register
void set_cga_color(int colour);           // CGA colour-select register

// The colour a framebuffer index shows as in the current mode.
Rgb index_rgb(std::uint8_t index);

// What is on the screen now, as an RGB image: the framebuffer through the
// palette in graphics modes, the text screen drawn with the 8x8 font in
// 8x16 cells (640x400) otherwise.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> px;  // row-major, row 0 at the top
  Rgb at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};
Image screen_image();

// The window shows every mode, and the text screen, in one 4:3 frame, as the
// monitor showed it (CGA and Hercules pixels were not square): the image is
// stretched to the frame times the zoom, each window pixel showing the
// source pixel under it. 720x540 holds the widest (720) and tallest (480)
// modes without dropping a column or a row even at zoom 1.
constexpr int kFrameWidth = 720, kFrameHeight = 540;
// The source column (or row) under window column d of n: floor(d * src / n).
inline int frame_source(int d, int n, int src) {
  return static_cast<int>(static_cast<long long>(d) * src / n);
}

// An image as the bytes of a PNG file (for a caller that saves them with
// others, pc::FileSet); false with the reason ("out of memory", "the picture
// could not be encoded") when it cannot be encoded.
bool png_bytes(const Image& img, std::string& bytes, std::string* error = nullptr);
// Writes an image as a PNG file through replace_file; false (and a message) when
// it cannot be written. The old file is then as it was.
bool write_png(const std::string& path, const Image& img, std::string* error = nullptr);
// Reads a PNG written by write_png (or any 8-bit RGB/RGBA PNG); used by tests.
bool read_png(const std::string& path, Image& img, std::string* error = nullptr);

}  // namespace pc
