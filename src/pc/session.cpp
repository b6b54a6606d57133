#include "pc/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "common/program_end.h"
#include "pc/console.h"
#include "pc/internal.h"
#include "pc/read_file.h"
#include "pc/system.h"
#include "pc/video.h"

namespace pc {

extern FILE* trace_file;
extern std::string trace_path;

namespace {

std::unique_ptr<FrontEnd> fe;
std::string shots;
std::optional<Image> last_graphics;  // the last graphics screen before a switch to text
bool started = false;

// The message goes to the console, which shows PC character codes; names and
// values from the environment and the key script are UTF-8.
[[noreturn]] void config_error(const std::string& msg) { throw ProgramEnd{utf8_to_cp437(msg), 2}; }

bool is_directory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FrontEnd* frontend() { return fe.get(); }
bool shots_enabled() { return !shots.empty(); }

void remember_graphics_screen() {
  // Kept only for final.png: a run without TYRAX_SHOTS never needs it.
  if (started && !shots.empty() && in_graphics()) last_graphics = screen_image();
}

void pc_start_with(const SessionConfig& cfg) {
  pc_finish();
  std::vector<Input> inputs;
  std::string error;
  if (!parse_key_script(cfg.script, inputs, error)) config_error(error);
  if (!cfg.shots_dir.empty() && !is_directory(cfg.shots_dir))
    config_error("TYRAX_SHOTS: " + cfg.shots_dir + " is not a directory");
  if (!cfg.trace_path.empty()) {
    trace_file = std::fopen(cfg.trace_path.c_str(), "w");
    if (!trace_file) config_error("TYRAX_TRACE: cannot write " + cfg.trace_path);
    trace_path = cfg.trace_path;
  }
  shots = cfg.shots_dir;
  last_graphics.reset();
  set_video_mode(kModeText80);
  fe = cfg.window ? make_window_frontend() : make_headless_frontend();
  input_reset(std::move(inputs), cfg.window || cfg.mouse);
  started = true;
}

void pc_start() {
  SessionConfig cfg;
  auto ui = env("TYRAX_UI");
  if (!ui || ui->empty())
    cfg.window = env("DISPLAY").value_or("") != "" || env("WAYLAND_DISPLAY").value_or("") != "";
  else if (*ui == "window")
    cfg.window = true;
  else if (*ui != "headless")
    config_error("TYRAX_UI must be window or headless, not " + *ui);

  if (auto keys = env("TYRAX_KEYS"); keys && !keys->empty()) {
    FileRead f = read_regular_file(*keys, kKeyScriptMaxBytes);
    switch (f.fault) {
      case ReadFault::none: break;
      case ReadFault::not_regular: config_error("TYRAX_KEYS: " + *keys + ": not a regular file");
      case ReadFault::too_large:
        config_error("TYRAX_KEYS: " + *keys + ": larger than " + std::to_string(kKeyScriptMaxBytes >> 20) + " MiB");
      case ReadFault::cannot_open:
      case ReadFault::read_error: config_error("TYRAX_KEYS: cannot read " + *keys);
    }
    cfg.script = std::move(f.bytes);
  } else if (!cfg.window) {
    // Headless without a script file: the keys come from standard input, to
    // its end (read directly: the program has no other use for iostreams,
    // whose set-up every start would pay).
    char buf[4096];
    for (;;) {
      ssize_t got = ::read(0, buf, sizeof buf);
      if (got > 0) cfg.script.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) break;
    }
  }
  auto mouse = env("TYRAX_MOUSE").value_or("");
  if (mouse != "" && mouse != "0" && mouse != "1") config_error("TYRAX_MOUSE must be 0 or 1");
  cfg.mouse = mouse == "1";
  cfg.trace_path = env("TYRAX_TRACE").value_or("");
  cfg.shots_dir = env("TYRAX_SHOTS").value_or("");
  try {
    fixed_clock_seconds();  // a bad value is refused now, not at the first look at the clock
  } catch (const ProgramEnd& e) {
    config_error(e.message);
  }
  pc_start_with(cfg);
}

void pc_finish() {
  if (!started) return;
  started = false;
  if (!shots.empty()) {
    // The last graphics screen of the run: a program usually leaves its
    // display for the text screen on the way out.
    Image img = in_graphics() || !last_graphics ? screen_image() : *last_graphics;
    std::string err;
    if (!write_png(shots + "/final.png", img, &err)) std::fprintf(stderr, "tyrax: %s\n", err.c_str());
  }
  shots.clear();
  if (trace_file) {
    std::fclose(trace_file);
    trace_file = nullptr;
  }
  fe.reset();
}

void present() {
  if (fe) fe->present();
}

void take_shot(const std::string& name) {
  if (shots.empty()) return;
  std::string err;
  if (!write_png(shots + "/" + name + ".png", screen_image(), &err))
    std::fprintf(stderr, "tyrax: %s\n", err.c_str());
}

}  // namespace pc
