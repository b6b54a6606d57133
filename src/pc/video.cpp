/*
 * Keeps the one global video state and turns it into colours and images. set_video_mode sizes the
 * framebuffer from mode_info, and a width of 0 then marks the text screen for in_graphics and
 * screen_image. The framebuffer holds indices that index_rgb resolves while a picture is built, so
 * a palette or colour register change recolours what is already drawn.
 */
#include "pc/video.h"

#include <cstring>

#include "pc/font.h"
#include "pc/internal.h"

namespace pc {

VideoState video;

const Rgb kStdColors[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Goes by the number alone: an unknown mode such as 5 is no text mode here, though mode_info gives
// it width 0.
bool is_text_mode(int mode) { return mode < 4 || mode == kModeMonoText; }

ModeInfo mode_info(int mode) {
  switch (mode) {
    case 6: return {640, 200, 2};
    case 13: return {320, 200, 16};
    case 14: return {640, 200, 16};
    case 15: return {640, 350, 2};
    case 16: return {640, 350, 16};
    case 17: return {640, 480, 2};
    case 18: return {640, 480, 16};
    case 19: return {320, 200, 16};
    case 20: return {720, 348, 2};
    case 30: case 31: case 32: return {640, 400, 16};
    case 64: case 65: return {640, 400, 2};
    case 66: case 67: return {640, 400, 16};
    default: return {};
  }
}

static void clear_text_screen() {
  std::memset(video.text_ch, ' ', sizeof video.text_ch);
  std::memset(video.text_attr, 7, sizeof video.text_attr);
  video.text_row = video.text_col = 0;
}

void set_video_mode(int mode) {
  ModeInfo m = mode_info(mode);
  // Must come before the fields below change: it takes its picture from the mode being left.
  if (m.width == 0) remember_graphics_screen();
  video.mode = mode;
  video.width = m.width;
  video.height = m.height;
  video.colours = m.colours;
  // put_pixel checks only width and height, so the buffer must change size together with them;
  // width 0 empties it.
  video.fb.assign(static_cast<std::size_t>(m.width) * m.height, 0);
  for (int i = 0; i < 16; ++i) video.palette[i] = static_cast<std::uint8_t>(i);
  video.cga_color = 15;
  if (m.width == 0) clear_text_screen();
  video.dirty = true;
}

int video_mode() { return video.mode; }
bool in_graphics() { return video.width > 0; }

void set_palette(int entry, int colour) {
  if (entry < 0 || entry > 15) return;
  video.palette[entry] = static_cast<std::uint8_t>(colour & 15);
  video.dirty = true;
}

void set_cga_color(int colour) {
  video.cga_color = static_cast<std::uint8_t>(colour & 15);
  video.dirty = true;
}

Rgb index_rgb(std::uint8_t index) {
  if (video.colours == 16) return kStdColors[video.palette[index & 15]];
  // With two colours the palette is not consulted, and any index other than 0 is the foreground.
  if (index == 0) return kStdColors[0];
  // Two-colour adapters: CGA shows its colour register, the monochrome ones white.
  return video.mode == kModeCga ? kStdColors[video.cga_color] : kStdColors[15];
}

Image screen_image() {
  Image img;
  if (in_graphics()) {
    img.width = video.width;
    img.height = video.height;
    img.px.resize(video.fb.size());
    for (std::size_t i = 0; i < video.fb.size(); ++i) img.px[i] = index_rgb(video.fb[i]);
    return img;
  }
  // Text screen: 8x8 glyphs with doubled rows, attribute nibbles as colours.
  img.width = kTextCols * 8;
  img.height = kTextRows * 16;
  img.px.assign(static_cast<std::size_t>(img.width) * img.height, kStdColors[0]);
  for (int r = 0; r < kTextRows; ++r)
    for (int c = 0; c < kTextCols; ++c) {
      const std::uint8_t* g = glyph(video.text_ch[r][c]);
      Rgb fg = kStdColors[video.text_attr[r][c] & 15];
      // Three bits only, so the background is one of the first eight colours: attribute 0x9F gives
      // background 1 and foreground 15.
      Rgb bg = kStdColors[(video.text_attr[r][c] >> 4) & 7];
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
          // Bit 7 is the leftmost pixel, and y / 2 shows each glyph row twice: y 6 and 7 both read
          // g[3].
          bool on = (g[y / 2] >> (7 - x)) & 1;
          img.px[static_cast<std::size_t>(r * 16 + y) * img.width + c * 8 + x] = on ? fg : bg;
        }
    }
  return img;
}

}  // namespace pc
