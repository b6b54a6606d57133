// The SDL2 functions the window calls, each forwarded to the library opened
// at the first of them (libSDL2-2.0.so.0, or the file TYRAX_LIB_SDL names),
// so that only a run that opens a window maps SDL and what it pulls in. The
// program is not linked with SDL: a function the window starts to use that
// is not in this list is an undefined reference when tyrax is linked.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>

#include "pc/dynlib.h"

#define TYRAX_SDL_FUNCTIONS(X)                                                                           \
  X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) X(SDL_DestroyRenderer)     \
  X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_FlushEvent) X(SDL_GetDisplayUsableBounds)             \
  X(SDL_GetError) X(SDL_GetGlobalMouseState) X(SDL_Init) X(SDL_LockTexture) X(SDL_PeepEvents)            \
  X(SDL_PollEvent) X(SDL_PumpEvents) X(SDL_Quit) X(SDL_RenderClear) X(SDL_RenderCopy)                    \
  X(SDL_RenderPresent) X(SDL_SetError) X(SDL_SetHint) X(SDL_SetRelativeMouseMode)                        \
  X(SDL_SetRenderDrawColor) X(SDL_StartTextInput) X(SDL_UnlockTexture) X(SDL_WaitEventTimeout)

namespace {

// The library's own functions, typed as SDL's header declares them.
struct SdlTable {
#define X(f) decltype(&::f) f;
  TYRAX_SDL_FUNCTIONS(X)
#undef X
};

const SdlTable& sdl() {
  // Filled once, at the first call; a failure ends the program there.
  static const SdlTable table = [] {
#define X(f) #f,
    static const char* const names[] = {TYRAX_SDL_FUNCTIONS(X)};
#undef X
    constexpr std::size_t n = sizeof names / sizeof names[0];
    void* addr[n];
    pc::open_library("the window library", "TYRAX_LIB_SDL", "libSDL2-2.0.so.0", names, addr, n);
    SdlTable t;
    std::size_t i = 0;
#define X(f) t.f = reinterpret_cast<decltype(t.f)>(addr[i++]);
    TYRAX_SDL_FUNCTIONS(X)
#undef X
    return t;
  }();
  return table;
}

}  // namespace

extern "C" {

SDL_Renderer* SDL_CreateRenderer(SDL_Window* w, int index, Uint32 flags) { return sdl().SDL_CreateRenderer(w, index, flags); }
SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, Uint32 format, int access, int w, int h) {
  return sdl().SDL_CreateTexture(r, format, access, w, h);
}
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  return sdl().SDL_CreateWindow(title, x, y, w, h, flags);
}
void SDL_Delay(Uint32 ms) { sdl().SDL_Delay(ms); }
void SDL_DestroyRenderer(SDL_Renderer* r) { sdl().SDL_DestroyRenderer(r); }
void SDL_DestroyTexture(SDL_Texture* t) { sdl().SDL_DestroyTexture(t); }
void SDL_DestroyWindow(SDL_Window* w) { sdl().SDL_DestroyWindow(w); }
void SDL_FlushEvent(Uint32 type) { sdl().SDL_FlushEvent(type); }
int SDL_GetDisplayUsableBounds(int display, SDL_Rect* rect) { return sdl().SDL_GetDisplayUsableBounds(display, rect); }
const char* SDL_GetError(void) { return sdl().SDL_GetError(); }
Uint32 SDL_GetGlobalMouseState(int* x, int* y) { return sdl().SDL_GetGlobalMouseState(x, y); }
int SDL_Init(Uint32 flags) { return sdl().SDL_Init(flags); }
int SDL_LockTexture(SDL_Texture* t, const SDL_Rect* rect, void** pixels, int* pitch) {
  return sdl().SDL_LockTexture(t, rect, pixels, pitch);
}
int SDL_PeepEvents(SDL_Event* events, int n, SDL_eventaction action, Uint32 min_type, Uint32 max_type) {
  return sdl().SDL_PeepEvents(events, n, action, min_type, max_type);
}
int SDL_PollEvent(SDL_Event* e) { return sdl().SDL_PollEvent(e); }
void SDL_PumpEvents(void) { sdl().SDL_PumpEvents(); }
void SDL_Quit(void) { sdl().SDL_Quit(); }
int SDL_RenderClear(SDL_Renderer* r) { return sdl().SDL_RenderClear(r); }
int SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_Rect* dst) {
  return sdl().SDL_RenderCopy(r, t, src, dst);
}
void SDL_RenderPresent(SDL_Renderer* r) { sdl().SDL_RenderPresent(r); }
// A variadic call cannot be passed on as it is: the text is made here and
// handed over whole.
int SDL_SetError(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  return sdl().SDL_SetError("%s", text);
}
SDL_bool SDL_SetHint(const char* name, const char* value) { return sdl().SDL_SetHint(name, value); }
int SDL_SetRelativeMouseMode(SDL_bool on) { return sdl().SDL_SetRelativeMouseMode(on); }
int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
  return sdl().SDL_SetRenderDrawColor(r, red, green, blue, alpha);
}
void SDL_StartTextInput(void) { sdl().SDL_StartTextInput(); }
void SDL_UnlockTexture(SDL_Texture* t) { sdl().SDL_UnlockTexture(t); }
int SDL_WaitEventTimeout(SDL_Event* e, int timeout) { return sdl().SDL_WaitEventTimeout(e, timeout); }

}  // extern "C"
