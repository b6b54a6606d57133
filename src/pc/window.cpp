// The SDL2 window: shows screen_image() at an integer zoom and turns the
// user's keys, clicks and motion into DOS inputs. The only file that sees SDL.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
    Image img = screen_image();
    zoom_ = zoom_for(img.width, img.height);
    win_ = SDL_CreateWindow("Tyrax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, img.width * zoom_,
                            img.height * zoom_, 0);
    if (!win_) fail();
    ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
    if (!ren_) fail();
    SDL_StartTextInput();
    SDL_GetGlobalMouseState(&last_gx_, &last_gy_);
    show(img);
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

 private:
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;  // image size the texture and window have now
  int fixed_zoom_ = 0;         // TYRAX_SCALE, 0 = fit the desktop
  int zoom_ = 1;               // window pixels per image pixel
  int rem_x_ = 0, rem_y_ = 0;  // motion not yet worth one framebuffer pixel, window pixels
  int last_gx_ = 0, last_gy_ = 0;  // pointer on the desktop at the last motion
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
    if (!tex_ || img.width != tex_w_ || img.height != tex_h_) {
      // A mode switch: new texture, and the window follows the image size.
      if (tex_) SDL_DestroyTexture(tex_);
      tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
      if (!tex_) fail();
      tex_w_ = img.width;
      tex_h_ = img.height;
      zoom_ = zoom_for(img.width, img.height);
      SDL_SetWindowSize(win_, img.width * zoom_, img.height * zoom_);
      SDL_SetWindowPosition(win_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      rem_x_ = rem_y_ = 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex_, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < img.height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<std::size_t>(y) * pitch);
        for (int x = 0; x < img.width; ++x) {
          Rgb c = img.at(x, y);
          row[x] = 0xFF000000u | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
        }
      }
      SDL_UnlockTexture(tex_);
    }
    video.dirty = false;
    redraw();
  }

  void redraw() {
    SDL_Rect dst{0, 0, tex_w_ * zoom_, tex_h_ * zoom_};
    SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    SDL_RenderClear(ren_);
    SDL_RenderCopy(ren_, tex_, nullptr, &dst);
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
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && tex_) redraw();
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
        // Window pixels to framebuffer pixels; the remainder carries over so
        // slow motion is not lost. The text screen shows its 8-pixel rows
        // doubled, and the mouse counts them as the driver does (640x200).
        // Measured on the desktop, so a window that moves under a resting
        // pointer (it is centred again on a mode switch) makes no motion.
        const int ux = zoom_, uy = in_graphics() ? zoom_ : 2 * zoom_;
        int gx, gy;
        SDL_GetGlobalMouseState(&gx, &gy);
        rem_x_ += gx - last_gx_;
        rem_y_ += gy - last_gy_;
        last_gx_ = gx;
        last_gy_ = gy;
        Input in;
        in.kind = Input::Move;
        in.dx = rem_x_ / ux;
        in.dy = rem_y_ / uy;
        rem_x_ -= in.dx * ux;
        rem_y_ -= in.dy * uy;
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
