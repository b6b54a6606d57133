// The SDL window on a real X server. Each case that needs a display re-runs
// itself under xvfb-run (a 1600x1200 screen, no window manager), shows a
// known picture, photographs the X screen and types at the window with
// xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_end.h"
#include "pc/frontend.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/session.h"
#include "pc/video.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInner = "TYRAX_WINDOW_TEST_INNER";

struct Cmd {
  int status = -1;
  std::string out;
};

Cmd run(const std::string& cmd) {
  Cmd r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Outside the X server: runs this very case again under xvfb-run and
// reports its outcome. Returns true when the caller is the inner run.
bool under_xvfb() {
  if (std::getenv(kInner)) return true;
  Cmd which = run("command -v xvfb-run");
  if (which.status != 0) {
    ADD_FAILURE() << "xvfb-run is not installed; scripts/deps installs it (package xvfb)";
    return false;
  }
  const auto* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string self = fs::read_symlink("/proc/self/exe");
  std::string cmd = std::string("env ") + kInner + "=1 xvfb-run -a -s '-screen 0 1600x1200x24' '" + self +
                    "' --gtest_filter=" + t->test_suite_name() + "." + t->name();
  Cmd r = run(cmd);
  EXPECT_EQ(r.status, 0) << "under Xvfb:\n" << r.out;
  return false;
}

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
};

std::string window_id() {
  Cmd r = run("xdotool search --name '^Tyrax$'");
  std::istringstream s(r.out);
  std::string id;
  s >> id;
  return id;
}

Geometry geometry(const std::string& id) {
  Geometry g;
  Cmd r = run("xdotool getwindowgeometry --shell " + id);
  std::istringstream s(r.out);
  std::string line;
  while (std::getline(s, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X") g.x = v;
    if (k == "Y") g.y = v;
    if (k == "WIDTH") g.w = v;
    if (k == "HEIGHT") g.h = v;
  }
  return g;
}

using Clock = std::chrono::steady_clock;

// Lets the X server map and expose the window, as a running program would.
void settle() {
  for (auto end = Clock::now() + std::chrono::milliseconds(300); Clock::now() < end;) {
    pc::present();
    usleep(10000);
  }
}

// The window is the 4:3 frame (720x540) magnified by zoom, and shows
// screen_image() stretched into it: window pixel (x, y) is the image's pixel
// (x * width / window width, y * height / window height).
void expect_on_screen(const std::string& id, int zoom, const fs::path& dir) {
  settle();
  Geometry g = geometry(id);
  pc::Image want = pc::screen_image();
  ASSERT_EQ(g.w, 720 * zoom);
  ASSERT_EQ(g.h, 540 * zoom);
  fs::path shot = dir / "screen.png";
  Cmd r = run("import -window root '" + shot.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  pc::Image got;
  std::string err;
  ASSERT_TRUE(pc::read_png(shot, got, &err)) << err;
  ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= got.width && g.y + g.h <= got.height)
      << "the window is not wholly on the screen: " << g.x << "," << g.y << " " << g.w << "x" << g.h;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      pc::Rgb e = want.at(int(std::int64_t(x) * want.width / g.w), int(std::int64_t(y) * want.height / g.h));
      pc::Rgb a = got.at(g.x + x, g.y + y);
      if (!(e == a)) {
        fs::path keep = fs::current_path() / "window_actual.png";
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
        FAIL() << "window pixel (" << x << "," << y << "): expected " << int(e.r) << "," << int(e.g) << ","
               << int(e.b) << " got " << int(a.r) << "," << int(a.g) << "," << int(a.b) << "; screen kept as "
               << keep;
      }
    }
}

// Key bytes that arrive within a few seconds, up to n of them.
std::string keys(std::size_t n) {
  std::string got;
  auto end = Clock::now() + std::chrono::seconds(5);
  while (got.size() < n && Clock::now() < end)
    if (pc::key_waiting()) got += static_cast<char>(pc::read_key());
  return got;
}


testing::AssertionResult start_window() {
  pc::SessionConfig cfg;
  cfg.window = true;
  return support::runs_on([&] { pc::pc_start_with(cfg); });
}

// 640x480 in 16 colours: bands of every colour, a one-pixel grid that shows
// any slip of the magnification, and a lone pixel in each corner.
void draw_pattern() {
  pc::set_video_mode(pc::kModeVga);
  for (int py = 0; py < 480; ++py)
    for (int px = 0; px < 640; ++px) {
      int c = (px / 40 + py / 120) & 15;
      if (px % 37 == 0 || py % 29 == 0) c = 15 - c;
      pc::put_pixel(px, py, static_cast<std::uint8_t>(c));
    }
  pc::put_pixel(0, 0, 12);
  pc::put_pixel(639, 0, 10);
  pc::put_pixel(0, 479, 9);
  pc::put_pixel(639, 479, 14);
  pc::set_palette(3, 13);  // entry 3 shows as light magenta
}

TEST(Window, ShowsTheScreenAndTakesKeysAndMouse) {
  if (!under_xvfb()) return;
  unsetenv("TYRAX_SCALE");
  support::ScratchDir dir("tyrax-window");
  ASSERT_TRUE(start_window());
  std::string id = window_id();
  ASSERT_FALSE(id.empty()) << "no window named Tyrax";

  // Graphics: the largest zoom of the 720x540 frame that fits 1600x1200 is 2.
  draw_pattern();
  pc::present();
  expect_on_screen(id, 2, dir.path());

  // Back to the text screen: the same window, the text screen stretched into it.
  pc::set_video_mode(pc::kModeText80);
  const char* msg = "Tyrax 0123 ABC xyz";
  for (int i = 0; msg[i]; ++i) pc::video.text_ch[3][5 + i] = static_cast<std::uint8_t>(msg[i]);
  pc::video.text_attr[3][5] = 0x1E;  // yellow on blue
  pc::present();
  expect_on_screen(id, 2, dir.path());

  // Keys as DOS codes.
  ASSERT_EQ(run("xdotool windowfocus --sync " + id).status, 0);
  Cmd k = run("xdotool key a shift+a Up Down Left Right Home End Prior Next F1 F10 ctrl+o ctrl+a "
              "Return Escape BackSpace Tab space 1 KP_Up Delete");
  ASSERT_EQ(k.status, 0) << k.out;
  const std::string want = std::string("aA") + '\0' + char(72) + '\0' + char(80) + '\0' + char(75) + '\0' +
                           char(77) + '\0' + char(71) + '\0' + char(79) + '\0' + char(73) + '\0' + char(81) +
                           '\0' + char(59) + '\0' + char(68) + char(15) + char(1) + char(13) + char(27) +
                           char(8) + char(9) + " 1" + '\0' + char(72) + '\0' + char(83);
  std::string got = keys(want.size());
  EXPECT_EQ(got, want);
  EXPECT_FALSE(pc::key_waiting()) << "a key arrived twice";

  // The break keys.
  for (const char* brk : {"ctrl+c", "Pause"}) {
    ASSERT_EQ(run(std::string("xdotool key ") + brk).status, 0);
    bool broke = false;
    try {
      keys(1);
    } catch (const BreakRestart&) {
      broke = true;
    }
    EXPECT_TRUE(broke) << brk;
  }

  // Mouse: a click, then motion of 40x20 window pixels = 20x10 screen pixels.
  Geometry g = geometry(id);
  ASSERT_EQ(run("xdotool mousemove " + std::to_string(g.x + 100) + " " + std::to_string(g.y + 100) +
                " click 1 click 3")
                .status,
            0);
  int left = 0, right = 0, px, py, n, dx, dy;
  for (auto end = Clock::now() + std::chrono::seconds(5); (left < 1 || right < 1) && Clock::now() < end;) {
    pc::mouse_button(0, n, px, py);
    left += n;
    pc::mouse_button(1, n, px, py);
    right += n;
  }
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  // Motion of 90x54 window pixels (of 1440x1080): 40x10 in text mode, which
  // the mouse counts as 640x200, and 40x24 on the 640x480 screen.
  auto motion = [&](int wx, int wy) {
    for (auto end = Clock::now() + std::chrono::milliseconds(300); Clock::now() < end;) pc::mouse_motion(dx, dy);
    pc::mouse_reset();
    Cmd m = run("xdotool mousemove_relative -- " + std::to_string(wx) + " " + std::to_string(wy));
    EXPECT_EQ(m.status, 0) << m.out;
    std::pair<int, int> sum{0, 0};
    // Until the motion has come, and a little longer to see nothing follows.
    auto end = Clock::now() + std::chrono::seconds(3);
    for (auto quiet = end; Clock::now() < std::min(end, quiet);) {
      pc::mouse_motion(dx, dy);
      sum.first += dx;
      sum.second += dy;
      if ((dx || dy) && quiet == end) quiet = Clock::now() + std::chrono::milliseconds(200);
    }
    return sum;
  };
  EXPECT_EQ(motion(90, 54), std::pair(40, 10));
  draw_pattern();
  pc::present();
  EXPECT_EQ(motion(-90, -54), std::pair(-40, -24));
  pc::pc_finish();
  EXPECT_TRUE(window_id().empty()) << "the window stays open after the end";
}

// Where the X pointer is on the screen.
std::pair<int, int> pointer_at() {
  Cmd r = run("xdotool getmouselocation --shell");
  std::istringstream s(r.out);
  std::pair<int, int> p{-1, -1};
  for (std::string line; std::getline(s, line);) {
    if (line.rfind("X=", 0) == 0) p.first = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) p.second = std::atoi(line.c_str() + 2);
  }
  return p;
}

// The motion counts that a relative move of the pointer by wx, wy window
// pixels brings, once they have all come.
std::pair<int, int> counts_of_move(int wx, int wy) {
  int dx, dy;
  for (auto end = Clock::now() + std::chrono::milliseconds(300); Clock::now() < end;) pc::mouse_motion(dx, dy);
  Cmd m = run("xdotool mousemove_relative -- " + std::to_string(wx) + " " + std::to_string(wy));
  EXPECT_EQ(m.status, 0) << m.out;
  std::pair<int, int> sum{0, 0};
  auto end = Clock::now() + std::chrono::seconds(3);
  for (auto quiet = end; Clock::now() < std::min(end, quiet);) {
    pc::mouse_motion(dx, dy);
    sum.first += dx;
    sum.second += dy;
    if ((dx || dy) && quiet == end) quiet = Clock::now() + std::chrono::milliseconds(200);
  }
  return sum;
}

// While a crosshair holds the pointer, the counts are the mouse's own
// motion, as many as the same move gave before, and the pointer stays in
// the window however far the mouse goes; let go, the pointer moves freely
// and counts as before.
TEST(Window, AHeldPointerStaysInTheWindowAndCountsAsBefore) {
  if (!under_xvfb()) return;
  unsetenv("TYRAX_SCALE");
  ASSERT_TRUE(start_window());
  std::string id = window_id();
  draw_pattern();  // 640x480 in 1440x1080 window pixels
  settle();
  Geometry g = geometry(id);
  ASSERT_EQ(run("xdotool windowfocus --sync " + id).status, 0);
  ASSERT_EQ(run("xdotool mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + g.h / 2)).status,
            0);
  settle();
  EXPECT_EQ(counts_of_move(90, 54), std::pair(40, 24)) << "free";
  auto inside = [&](std::pair<int, int> p) {
    return p.first >= g.x && p.first < g.x + g.w && p.second >= g.y && p.second < g.y + g.h;
  };
  {
    pc::MouseCapture hold;
    settle();
    EXPECT_EQ(counts_of_move(90, 54), std::pair(40, 24)) << "held";
    EXPECT_EQ(counts_of_move(-90, -54), std::pair(-40, -24)) << "held, back";
    // Far beyond the window's right edge: every count comes, the pointer stays.
    std::pair<int, int> far = counts_of_move(1800, 0);
    EXPECT_GT(far.first, 0);
    EXPECT_TRUE(inside(pointer_at())) << pointer_at().first << "," << pointer_at().second;
  }
  settle();
  EXPECT_EQ(counts_of_move(-90, 54), std::pair(-40, 24)) << "let go";
  pc::pc_finish();
}

TEST(Window, ScaleFromTheEnvironment) {
  if (!under_xvfb()) return;
  support::ScratchDir dir("tyrax-window");
  setenv("TYRAX_SCALE", "1", 1);
  ASSERT_TRUE(start_window());
  pc::video.text_ch[0][0] = 'A';
  pc::video.dirty = true;
  expect_on_screen(window_id(), 1, dir.path());
  draw_pattern();
  expect_on_screen(window_id(), 1, dir.path());
  pc::pc_finish();
  // Larger than the screen: the window is still made as asked.
  setenv("TYRAX_SCALE", "3", 1);
  ASSERT_TRUE(start_window());
  pc::set_video_mode(pc::kModeCga);
  settle();
  Geometry g = geometry(window_id());
  EXPECT_EQ(g.w, 720 * 3);
  EXPECT_EQ(g.h, 540 * 3);
  pc::pc_finish();
  unsetenv("TYRAX_SCALE");
}

// Every mode, and the text screen, in one window of 4:3: entering graphics
// does not move or resize it, and a mode of non-square pixels (CGA 640x200,
// Hercules 720x348) fills it as its monitor did.
TEST(Window, OneFrameForTheTextScreenAndEveryMode) {
  if (!under_xvfb()) return;
  setenv("TYRAX_SCALE", "1", 1);
  support::ScratchDir dir("tyrax-window");
  ASSERT_TRUE(start_window());
  std::string id = window_id();
  settle();
  Geometry text = geometry(id);
  EXPECT_EQ(text.w * 3, text.h * 4) << text.w << "x" << text.h;
  for (int mode : {pc::kModeCga, pc::kModeEga, pc::kModeVga, pc::kModeHerc, pc::kModeOrda, pc::kModeTech}) {
    SCOPED_TRACE(mode);
    pc::set_video_mode(mode);
    pc::ModeInfo m = pc::mode_info(mode);
    // A frame round the edge and a diagonal: the edge rows and columns must
    // show, and the lines stay one colour without blur.
    for (int px = 0; px < m.width; ++px) {
      pc::put_pixel(px, 0, 1);
      pc::put_pixel(px, m.height - 1, 1);
    }
    for (int py = 0; py < m.height; ++py) {
      pc::put_pixel(0, py, 1);
      pc::put_pixel(m.width - 1, py, 1);
      pc::put_pixel(py * m.width / m.height, py, 1);
    }
    pc::present();
    expect_on_screen(id, 1, dir.path());
    Geometry g = geometry(id);
    EXPECT_EQ(g.x, text.x);
    EXPECT_EQ(g.y, text.y);
    EXPECT_EQ(g.w, text.w);
    EXPECT_EQ(g.h, text.h);
    pc::set_video_mode(pc::kModeText80);
    pc::present();
    settle();
    g = geometry(id);
    EXPECT_EQ(g.w, text.w);
    EXPECT_EQ(g.h, text.h);
  }
  pc::pc_finish();
  unsetenv("TYRAX_SCALE");
}

TEST(Window, WaitingForInputTakesNoProcessor) {
  if (!under_xvfb()) return;
  unsetenv("TYRAX_SCALE");
  std::unique_ptr<pc::FrontEnd> fe;
  ASSERT_TRUE(support::runs_on([&] { fe = pc::make_window_frontend(); }));
  pc::Input in;
  std::clock_t cpu0 = std::clock();
  int inputs = 0;
  for (auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) inputs += fe->next_input(in, true);
  double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu, 0.2) << "processor seconds spent in one second of waiting";
  EXPECT_EQ(inputs, 0);
}

// The real program in the window, started in its own directory with a trace.
class Program {
 public:
  Program(const fs::path& dir, const std::string& esi) : dir_(dir) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir.string(), "TYRAX_UI=window",
                                    "TYRAX_TRACE=" + (dir / "trace.txt").string(), "ESI=" + esi,
                                    "SOURCE_DATE_EPOCH=607093200"};
    // The X server xvfb-run started and its key; the sanitizer's options of the test run.
    for (const char* x : {"DISPLAY", "XAUTHORITY", "ASAN_OPTIONS"})
      if (const char* v = std::getenv(x)) env.push_back(std::string(x) + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string out = (dir / "stdout.txt").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout)) _exit(126);
      char* argv[] = {const_cast<char*>(TYRAX_BIN), nullptr};
      ::execve(TYRAX_BIN, argv, envp.data());
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && status() < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits until the trace has a line containing text; false after 10 s.
  bool wait_for_trace(const std::string& text) {
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end; usleep(20000)) {
      std::ifstream t(dir_ / "trace.txt");
      for (std::string l; std::getline(t, l);)
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Processor seconds the program has used (user + system, /proc/PID/stat).
  double cpu_seconds() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {  // field 3 is the state
      if (i == 14) utime = std::stoll(field);
      if (i == 15) stime = std::stoll(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  // The exit status once it has ended, -1 while it runs; waits up to ms.
  int status(int ms = 0) {
    if (done_) return status_;
    for (auto end = Clock::now() + std::chrono::milliseconds(ms);;) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        done_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      if (Clock::now() >= end) return -1;
      usleep(20000);
    }
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

// A person at the MAIN menu: the program sleeps until a key or a click
// comes, and entering graphics leaves the window as it was, on every display.
TEST(Window, TheProgramWaitsAtItsMenuWithoutProcessorInAWindowThatKeepsItsSize) {
  if (!under_xvfb()) return;
  unsetenv("TYRAX_SCALE");
  for (const char* esi : {"cga", "ega", "vga", "herc"}) {
    SCOPED_TRACE(esi);
    support::ScratchDir dir("tyrax-window");
    Program p(dir.path(), esi);
    // The start-up notice on the text screen waits for a key.
    ASSERT_TRUE(p.wait_for_trace("Hit any key to continue")) << "no start-up notice";
    std::string id = window_id();
    ASSERT_FALSE(id.empty()) << "no window named Tyrax";
    Geometry text = geometry(id);
    EXPECT_EQ(text.w * 3, text.h * 4) << text.w << "x" << text.h;
    ASSERT_EQ(run("xdotool windowfocus --sync " + id + " key space").status, 0);
    ASSERT_TRUE(p.wait_for_trace("rameters dis")) << "no MAIN menu";
    usleep(500000);  // the rest of the first picture
    Geometry graphics = geometry(id);
    EXPECT_EQ(graphics.x, text.x);
    EXPECT_EQ(graphics.y, text.y);
    EXPECT_EQ(graphics.w, text.w);
    EXPECT_EQ(graphics.h, text.h);

    // The pointer crosses the window: the menu never reads the motion, and
    // must not wake for it again and again.
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(text.x + 50) + " " + std::to_string(text.y + 50) +
                  " mousemove_relative 40 30")
                  .status,
              0);
    double cpu0 = p.cpu_seconds();
    auto t0 = Clock::now();
    usleep(3000000);
    double share = (p.cpu_seconds() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_LT(share, 0.05) << "share of a processor spent waiting at MAIN";

    // Still listening: Quit ends it.
    ASSERT_EQ(run("xdotool windowfocus --sync " + id + " key q").status, 0);
    EXPECT_EQ(p.status(10000), 0);
  }
}

TEST(Window, ConfigurationErrors) {
  for (const char* bad : {"0", "-2", "two", "2.5", "3x"}) {
    setenv("TYRAX_SCALE", bad, 1);
    SCOPED_TRACE(bad);
    ProgramEnd e = support::expect_end([] { pc::make_window_frontend(); }, 2);
    EXPECT_EQ(e.message, "TYRAX_SCALE must be a positive integer") << bad;
  }
  unsetenv("TYRAX_SCALE");
  // No display at all.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ProgramEnd e = support::expect_end([] { pc::make_window_frontend(); }, 2);  // a window without a display
  EXPECT_EQ(e.message.rfind("cannot open the window: ", 0), 0u) << e.message;
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
