// The SDL2 window: shows screen_image() in the 4:3 frame at an integer zoom
// and turns the user's keys, clicks and motion into DOS inputs. The only
// file that draws with SDL; its calls reach the library through sdl_dl.cpp.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_end.h"
#include "pc/console.h"
#include "pc/frontend.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace pc {

namespace {

constexpr int kScanIns = 82, kScanDel = 83;
constexpr Uint32 kWaitSliceMs = 100;  // a blocking wait wakes this often to redraw and let SIGINT through

// TYRAX_SCALE: 0 when unset (fit the desktop), else the factor.
int win_fixed_zoom() {
  const char* s = std::getenv("TYRAX_SCALE");
  if (!s || !*s) return 0;
  long v = 0;
  for (const char* p = s; *p; ++p) {
    if (*p < '0' || *p > '9' || v > 1000) throw ProgramEnd{"TYRAX_SCALE must be a positive integer", 2};
    v = v * 10 + (*p - '0');
  }
  if (v < 1 || v > 1000) throw ProgramEnd{"TYRAX_SCALE must be a positive integer", 2};
  return static_cast<int>(v);
}

// Starts SDL's video on the display the environment names. Left to itself,
// SDL falls back to drivers that show nothing when the display does not
// answer at once; a window nobody can see is no window. SDL_VIDEODRIVER,
// when set, is the user's own choice and taken as it is.
bool win_video_init() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return SDL_Init(SDL_INIT_VIDEO) == 0;
  std::vector<const char*> drivers;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) drivers.push_back("x11");
  if (wl && *wl) drivers.push_back("wayland");
  if (drivers.empty()) {
    SDL_SetError("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    return false;
  }
  std::string first_error;
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (const char* d : drivers) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, d);
      if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
      if (first_error.empty()) first_error = SDL_GetError();
    }
    SDL_Delay(200);
  }
  SDL_SetError("%s", first_error.c_str());
  return false;
}

// The cell of desktop coordinate g on a grid of n counts per w pixels: floor(g * n / w).
int win_cell(int g, int n, int w) {
  long long p = static_cast<long long>(g) * n;
  return static_cast<int>(p >= 0 ? p / w : -((-p + w - 1) / w));
}

std::string win_ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

class Window : public FrontEnd {
 public:
  Window() {
    fixed_zoom_ = win_fixed_zoom();
    // SIGINT belongs to the PC layer (Ctrl-C), not to SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!win_video_init()) fail();
    inited_ = true;
    // One size for every mode: the window never jumps on a mode switch.
    zoom_ = zoom_for(kFrameWidth, kFrameHeight);
    win_w_ = kFrameWidth * zoom_;
    win_h_ = kFrameHeight * zoom_;
    win_ = SDL_CreateWindow("Tyrax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w_, win_h_, 0);
    if (!win_) fail();
    ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
    if (!ren_) fail();
    tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, win_w_, win_h_);
    if (!tex_) fail();
    SDL_StartTextInput();
    SDL_GetGlobalMouseState(&last_gx_, &last_gy_);
    show(screen_image());
  }

  ~Window() override { close(); }

  void present() override {
    // Window events are seen here too, so an uncovered window is painted
    // again even while the program is not asking for input.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) translate(e);
    if (video.dirty) show(screen_image());
  }

  bool next_input(Input& in, bool wait) override {
    present();
    if (take(in)) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      translate(e);
      if (take(in)) return true;
    }
    if (!wait) return false;
    // Blocks in slices: between them the screen is redrawn when it changed
    // and the caller gets to notice a break signal.
    if (SDL_WaitEventTimeout(&e, kWaitSliceMs)) {
      translate(e);
      while (pending_.empty() && SDL_PollEvent(&e)) translate(e);
    }
    present();
    return take(in);
  }

  bool has_live_input() const override { return true; }
  bool has_mouse() const override { return true; }

  void capture_pointer(bool on) override {
    if (on == captured_) return;
    // What came before the change is counted the way it was made.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1) translate(e);
    captured_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    // Counting goes on from where the pointer was; let go, it starts again
    // from wherever the pointer is now shown, which makes no motion.
    if (!on) {
      SDL_PumpEvents();
      SDL_FlushEvent(SDL_MOUSEMOTION);
      SDL_GetGlobalMouseState(&last_gx_, &last_gy_);
    }
  }

 private:
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;      // the whole window, win_w_ x win_h_
  int win_w_ = 0, win_h_ = 0;       // window pixels: the frame times the zoom
  int src_w_ = 0, src_h_ = 0;       // size of the image shown now, pixels
  int fixed_zoom_ = 0;              // TYRAX_SCALE, 0 = fit the desktop
  int zoom_ = 1;                    // window pixels per frame pixel
  std::vector<int> col_;            // source column of each window column
  std::vector<Uint32> src_row_;     // one source row as ARGB
  int last_gx_ = 0, last_gy_ = 0;  // pointer on the desktop at the last motion
  bool captured_ = false;          // the pointer held: motion is the mouse's own (relative)
  std::deque<Input> pending_;  // translated, not yet taken

  bool inited_ = false;

  void close() {
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    if (win_) SDL_DestroyWindow(win_);
    if (inited_) SDL_Quit();
    tex_ = nullptr;
    ren_ = nullptr;
    win_ = nullptr;
    inited_ = false;
  }

  [[noreturn]] void fail() {
    std::string why = SDL_GetError();
    close();
    throw ProgramEnd{"cannot open the window: " + why, 2};
  }

  int zoom_for(int w, int h) const {
    if (fixed_zoom_) return fixed_zoom_;
    SDL_Rect r;
    if (w <= 0 || h <= 0 || SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    int z = std::min(r.w / w, r.h / h);
    return z < 1 ? 1 : z;
  }

  void show(const Image& img) {
    if (img.width != src_w_ || img.height != src_h_) {
      // A mode switch: the same window, a new stretch.
      src_w_ = img.width;
      src_h_ = img.height;
      col_.resize(win_w_);
      for (int x = 0; x < win_w_; ++x) col_[x] = frame_source(x, win_w_, src_w_);
      src_row_.resize(src_w_);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex_, nullptr, &pixels, &pitch) == 0) {
      int last_sy = -1;
      Uint32* last = nullptr;
      for (int y = 0; y < win_h_; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::size_t>(y) * pitch);
        int sy = frame_source(y, win_h_, src_h_);
        if (sy == last_sy) {
          std::memcpy(row, last, static_cast<std::size_t>(win_w_) * sizeof(Uint32));
        } else {
          for (int x = 0; x < src_w_; ++x) {
            Rgb c = img.at(x, sy);
            src_row_[x] = 0xFF000000u | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
          }
          for (int x = 0; x < win_w_; ++x) row[x] = src_row_[col_[x]];
        }
        last_sy = sy;
        last = row;
      }
      SDL_UnlockTexture(tex_);
    }
    video.dirty = false;
    redraw();
  }

  void redraw() {
    SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    SDL_RenderClear(ren_);
    SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
    SDL_RenderPresent(ren_);
  }

  bool take(Input& in) {
    if (pending_.empty()) return false;
    in = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }

  void key(std::string bytes) {
    Input in;
    in.kind = Input::Key;
    in.bytes = std::move(bytes);
    pending_.push_back(std::move(in));
  }
  void simple(Input::Kind k) {
    Input in;
    in.kind = k;
    pending_.push_back(std::move(in));
  }

  void translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        simple(Input::Close);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) simple(Input::Close);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && src_w_) redraw();
        break;
      case SDL_TEXTINPUT:
        text(e.text.text);
        break;
      case SDL_KEYDOWN:
        keydown(e.key.keysym);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) simple(Input::LClick);
        if (e.button.button == SDL_BUTTON_RIGHT) simple(Input::RClick);
        break;
      case SDL_MOUSEMOTION: {
        // Window pixels to mouse counts: one count is one framebuffer pixel,
        // on the text screen one of the driver's 640x200. Counted as the
        // change of the pointer's cell on a grid of counts laid over the
        // desktop, so slow motion is not lost and a move there and back
        // gives back what it took. Measured on the desktop, so a window that
        // moves under a resting pointer makes no motion.
        const int cw = in_graphics() ? video.width : kTextCols * 8;
        const int ch = in_graphics() ? video.height : kTextRows * 8;
        // Held, the pointer stays where it is and the mouse's own motion
        // moves a pointer of ours over the same desktop grid.
        int gx = last_gx_ + e.motion.xrel, gy = last_gy_ + e.motion.yrel;
        if (!captured_) SDL_GetGlobalMouseState(&gx, &gy);
        Input in;
        in.kind = Input::Move;
        in.dx = win_cell(gx, cw, win_w_) - win_cell(last_gx_, cw, win_w_);
        in.dy = win_cell(gy, ch, win_h_) - win_cell(last_gy_, ch, win_h_);
        last_gx_ = gx;
        last_gy_ = gy;
        if (in.dx || in.dy) pending_.push_back(std::move(in));
        break;
      }
      default:
        break;
    }
  }

  // Printable characters come as text, so shift and the layout are the
  // user's; a character CP437 lacks is dropped.
  void text(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
      std::size_t n = 1;
      while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
      std::string_view ch = utf8.substr(i, n);
      std::string cp = utf8_to_cp437(ch);
      if (cp.size() == 1 && (cp != "?" || ch == "?")) key(cp);
      i += n;
    }
  }

  void keydown(const SDL_Keysym& k) {
    if ((k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT)) {
      // Ctrl-letter is the letter's control code; by position when the
      // layout's key is not a Latin letter.
      int letter = -1;
      if (k.sym >= SDLK_a && k.sym <= SDLK_z)
        letter = k.sym - SDLK_a;
      else if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
        letter = k.scancode - SDL_SCANCODE_A;
      if (letter == 'c' - 'a') {
        simple(Input::Break);
        return;
      }
      if (letter >= 0) {
        key(std::string(1, static_cast<char>(letter + 1)));
        return;
      }
    }
    SDL_Keycode sym = k.sym;
    if (!(k.mod & KMOD_NUM)) {
      // The keypad without Num Lock is the cursor block.
      switch (sym) {
        case SDLK_KP_8: sym = SDLK_UP; break;
        case SDLK_KP_2: sym = SDLK_DOWN; break;
        case SDLK_KP_4: sym = SDLK_LEFT; break;
        case SDLK_KP_6: sym = SDLK_RIGHT; break;
        case SDLK_KP_7: sym = SDLK_HOME; break;
        case SDLK_KP_1: sym = SDLK_END; break;
        case SDLK_KP_9: sym = SDLK_PAGEUP; break;
        case SDLK_KP_3: sym = SDLK_PAGEDOWN; break;
        case SDLK_KP_0: sym = SDLK_INSERT; break;
        case SDLK_KP_PERIOD: sym = SDLK_DELETE; break;
        default: break;
      }
    }
    switch (sym) {
      case SDLK_RETURN: case SDLK_KP_ENTER: key("\r"); break;
      case SDLK_ESCAPE: key(std::string(1, char(kKeyEsc))); break;
      case SDLK_BACKSPACE: key(std::string(1, char(kKeyBackspace))); break;
      case SDLK_TAB: key(std::string(1, char(kKeyTab))); break;
      case SDLK_UP: key(win_ext(kScanUp)); break;
      case SDLK_DOWN: key(win_ext(kScanDown)); break;
      case SDLK_LEFT: key(win_ext(kScanLeft)); break;
      case SDLK_RIGHT: key(win_ext(kScanRight)); break;
      case SDLK_HOME: key(win_ext(kScanHome)); break;
      case SDLK_END: key(win_ext(kScanEnd)); break;
      case SDLK_PAGEUP: key(win_ext(kScanPgUp)); break;
      case SDLK_PAGEDOWN: key(win_ext(kScanPgDn)); break;
      case SDLK_INSERT: key(win_ext(kScanIns)); break;
      case SDLK_DELETE: key(win_ext(kScanDel)); break;
      case SDLK_PAUSE: simple(Input::Break); break;
      default:
        if (sym >= SDLK_F1 && sym <= SDLK_F10) key(win_ext(kScanF1 + (sym - SDLK_F1)));
        break;
    }
  }
};

}  // namespace

std::unique_ptr<FrontEnd> make_window_frontend() { return std::make_unique<Window>(); }

}  // namespace pc
