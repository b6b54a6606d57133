// Keyboard and mouse: the scripted inputs first, then the front end's live
// ones, delivered one at a time as the program polls.
#include <algorithm>
#include <climits>
#include <csignal>
#include <deque>

#include "common/program_end.h"
#include "pc/internal.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/session.h"
#include "pc/video.h"

namespace pc {

namespace {

std::deque<Input> script;          // what is left of the key script
std::deque<unsigned char> kbd;     // the keyboard buffer: delivered, not yet read
bool mouse_on = false;
int presses[2] = {0, 0};           // per button since the last query
int motion_dx = 0, motion_dy = 0;  // since the last query
bool motion_new = false;           // moved since the last wait_input() or motion query
int mouse_px = 0, mouse_py = 0;    // pointer, framebuffer pixels
int capture_depth = 0;             // pointer holds now
int captures_taken = 0;            // pointer holds since the session started
volatile std::sig_atomic_t sigint_seen = 0;
unsigned long pumps = 0;           // pump_events calls

extern "C" void on_sigint(int) { sigint_seen = 1; }

[[noreturn]] void exhausted() { throw ProgramEnd{"key script exhausted", 3}; }

void check_break() {
  if (sigint_seen) {
    sigint_seen = 0;
    throw BreakRestart{};
  }
}

void pump() {
  if (FrontEnd* fe = frontend()) fe->present();
  check_break();
}

// The motion counters stop at the ends of their range instead of wrapping
// round to the opposite direction.
int saturated_add(int a, int b) {
  long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

void clamp_pointer() {
  int w = video.width > 0 ? video.width : kTextCols * 8;
  int h = video.height > 0 ? video.height : kTextRows * 8;
  if (mouse_px < 0) mouse_px = 0;
  if (mouse_py < 0) mouse_py = 0;
  if (mouse_px >= w) mouse_px = w - 1;
  if (mouse_py >= h) mouse_py = h - 1;
}

// Carries out one input. Returns true when it put a key into the buffer.
bool apply(const Input& in) {
  switch (in.kind) {
    case Input::Key:
      for (char c : in.bytes) kbd.push_back(static_cast<unsigned char>(c));
      return true;
    case Input::Break:
      throw BreakRestart{};
    case Input::Close:
      throw ProgramEnd{"", 0};
    case Input::LClick:
      if (mouse_on) ++presses[0];
      return false;
    case Input::RClick:
      if (mouse_on) ++presses[1];
      return false;
    case Input::Move:
      if (mouse_on) {
        motion_dx = saturated_add(motion_dx, in.dx);
        motion_dy = saturated_add(motion_dy, in.dy);
        mouse_px += in.dx;
        mouse_py += in.dy;
        clamp_pointer();
        motion_new = true;
      }
      return false;
    case Input::Shot:
      take_shot(in.name);
      return false;
    case Input::Idle:
      return false;
  }
  return false;
}

bool live() { return frontend() && frontend()->has_live_input(); }

// Takes the next live input, if any; exhausted when there is no live source.
bool next_live(bool wait) {
  if (!live()) exhausted();
  Input in;
  if (!frontend()->next_input(in, wait)) return false;
  return apply(in);
}

bool is_mouse_input(const Input& in) {
  return in.kind == Input::LClick || in.kind == Input::RClick || in.kind == Input::Move;
}

// A mouse query delivers a mouse input that is next in line; it ends a run
// whose script is spent unless something is still pending.
void mouse_poll() {
  pump();
  while (!script.empty() && script.front().kind == Input::Shot) {
    Input in = script.front();
    script.pop_front();
    apply(in);
  }
  if (!script.empty()) {
    if (is_mouse_input(script.front())) {
      Input in = script.front();
      script.pop_front();
      apply(in);
    }
    return;
  }
  if (live()) {
    next_live(false);
    return;
  }
  bool pending = !kbd.empty() || presses[0] || presses[1] || motion_dx || motion_dy;
  if (!pending) exhausted();
}

}  // namespace

void input_reset(std::vector<Input> s, bool mouse) {
  script.assign(s.begin(), s.end());
  kbd.clear();
  mouse_on = mouse;
  presses[0] = presses[1] = 0;
  motion_dx = motion_dy = 0;
  mouse_px = mouse_py = 0;
  motion_new = false;
  capture_depth = 0;
  captures_taken = 0;
  sigint_seen = 0;
  struct sigaction sa = {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

void clear_sigint() { sigint_seen = 0; }

bool key_waiting() {
  pump();
  if (!kbd.empty()) return true;
  for (;;) {
    if (script.empty()) return next_live(false) && !kbd.empty();
    Input& in = script.front();
    if (in.kind == Input::Idle) {
      if (in.n <= 0) {
        script.pop_front();
        continue;
      }
      if (--in.n == 0) script.pop_front();
      return false;
    }
    Input taken = in;
    script.pop_front();
    if (taken.kind == Input::Shot) {
      apply(taken);
      continue;
    }
    return apply(taken);
  }
}

int read_key() {
  for (;;) {
    pump();
    if (!kbd.empty()) {
      int c = kbd.front();
      kbd.pop_front();
      return c;
    }
    if (script.empty()) {
      next_live(true);
      continue;
    }
    Input in = script.front();
    script.pop_front();
    apply(in);  // a blocking read passes over idle time
  }
}

int read_whole_key() {
  int c = read_key();
  return c == 0 ? kExtendedKey + read_key() : c;
}

void flush_keys() { kbd.clear(); }

void wait_input() {
  pump();
  // Motion counts as news once: a menu that never asks for the motion
  // counters must not wake again and again for the same move.
  auto ready = [] { return !script.empty() || !kbd.empty() || presses[0] || presses[1] || motion_new; };
  if (!ready() && live()) {
    Input in;
    while (!ready()) {
      if (frontend()->next_input(in, true)) apply(in);
      pump();
    }
  }
  motion_new = false;
}

void pump_events() {
  ++pumps;
  pump();
  // The key script comes before live input, as everywhere.
  if (!script.empty()) {
    if (script.front().kind == Input::Break) {
      script.pop_front();
      throw BreakRestart{};
    }
    return;
  }
  if (!live()) return;
  Input in;
  while (frontend()->next_input(in, false)) apply(in);
}

bool escape_pressed() {
  pump_events();
  if (!kbd.empty()) {
    if (kbd.front() != kKeyEsc) return false;
    kbd.pop_front();
    return true;
  }
  if (script.empty()) return false;
  Input& in = script.front();
  // A poll for a key: idle time passes here as in key_waiting.
  if (in.kind == Input::Idle) {
    if (in.n <= 1) script.pop_front();
    else --in.n;
    return false;
  }
  if (in.kind != Input::Key || in.bytes != "\x1b") return false;
  script.pop_front();
  return true;
}

unsigned long pump_count() { return pumps; }

int mouse_reset() {
  presses[0] = presses[1] = 0;
  motion_dx = motion_dy = 0;
  motion_new = false;
  return mouse_on ? -1 : 0;
}

bool mouse_present() { return mouse_on; }

void mouse_motion(int& dx, int& dy) {
  mouse_poll();
  dx = motion_dx;
  dy = motion_dy;
  motion_dx = motion_dy = 0;
  motion_new = false;
}

void mouse_button(int button, int& count, int& px, int& py) {
  mouse_poll();
  int b = button == 1 ? 1 : 0;
  count = presses[b];
  presses[b] = 0;
  px = mouse_px;
  py = mouse_py;
}

void mouse_capture(bool on) {
  if (on) {
    ++captures_taken;
    if (capture_depth++ == 0)
      if (FrontEnd* fe = frontend()) fe->capture_pointer(true);
    return;
  }
  // A hold that outlived its session (a new session has none to give up).
  if (capture_depth == 0) return;
  if (--capture_depth == 0)
    if (FrontEnd* fe = frontend()) fe->capture_pointer(false);
}

int mouse_captured() { return capture_depth; }

int mouse_captures_taken() { return captures_taken; }

}  // namespace pc
