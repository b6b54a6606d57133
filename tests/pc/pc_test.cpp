/*
 * Drives the emulated PC from scripted input and checks what a program would see: keys, mouse
 * counters, screen pixels, text, clock and exit status. A session is started from a script; each
 * poll then takes the next input from it, so the order of the calls in a test decides which call
 * meets which input. A spent script ends the run with a ProgramEnd of status 3, and a bad
 * configuration gives status 2. Session and video state are global, so tests that start a session
 * finish it before the next begins.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/program_end.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/keyscript.h"
#include "pc/mouse.h"
#include "pc/session.h"
#include "pc/system.h"
#include "pc/trace.h"
#include "pc/video.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using support::slurp;

std::string bytes_of(const pc::Input& in) { return in.bytes; }

void start(const std::string& script, bool mouse = false) {
  pc::SessionConfig cfg;
  cfg.script = script;
  cfg.mouse = mouse;
  pc::pc_start_with(cfg);
}

// Reads every key byte the script gives until it is exhausted.
std::string drain_keys() {
  // Lives outside the lambda and is captured by reference, so the bytes read before the ProgramEnd
  // leaves the endless loop are kept.
  std::string got;
  ProgramEnd e = support::expect_end([&] {
    for (;;) got += static_cast<char>(pc::read_key());
  }, 3);
  EXPECT_EQ(e.message, "key script exhausted");
  return got;
}

}  // namespace

TEST(KeyScript, EveryNamedInput) {
  struct Case { const char* text; std::string bytes; };
  // Extended keys are two bytes, a zero and then the scan code. They need the length given, since
  // a plain literal would end at the zero. Control letters give their place in the alphabet: <C-o>
  // is the 15th letter, so 0x0f.
  const Case keys[] = {
      {"<Esc>", "\x1b"}, {"<Enter>", "\r"}, {"<BS>", "\b"}, {"<Tab>", "\t"}, {"<lt>", "<"},
      {"<Up>", std::string("\0\x48", 2)}, {"<Down>", std::string("\0\x50", 2)},
      {"<Left>", std::string("\0\x4b", 2)}, {"<Right>", std::string("\0\x4d", 2)},
      {"<Home>", std::string("\0\x47", 2)}, {"<End>", std::string("\0\x4f", 2)},
      {"<PgUp>", std::string("\0\x49", 2)}, {"<PgDn>", std::string("\0\x51", 2)},
      {"<F1>", std::string("\0\x3b", 2)}, {"<F10>", std::string("\0\x44", 2)},
      {"<C-a>", "\x01"}, {"<C-o>", "\x0f"}, {"<C-z>", "\x1a"},
      {"a", "a"}, {"Z", "Z"}, {" ", " "}, {"\xc2\xb5", "\xe6"},  // mu is CP437 230
  };
  for (const auto& c : keys) {
    std::vector<pc::Input> in;
    std::string err;
    ASSERT_TRUE(pc::parse_key_script(c.text, in, err)) << c.text << ": " << err;
    ASSERT_EQ(in.size(), 1u) << c.text;
    EXPECT_EQ(in[0].kind, pc::Input::Key) << c.text;
    EXPECT_EQ(bytes_of(in[0]), c.bytes) << c.text;
  }
  // The function keys have consecutive scan codes from 59: f = 1 gives 58 + 1 = 0x3b, f = 10 gives
  // 68 = 0x44, as in the table above.
  for (int f = 1; f <= 10; ++f) {
    std::vector<pc::Input> in;
    std::string err;
    ASSERT_TRUE(pc::parse_key_script("<F" + std::to_string(f) + ">", in, err));
    EXPECT_EQ(in[0].bytes, std::string(1, '\0') + char(58 + f));
  }

  std::vector<pc::Input> in;
  std::string err;
  // <C-c> must parse as a Break, not as a key with byte 3. The line end adds no input, so the
  // seven tags and the x make eight.
  ASSERT_TRUE(pc::parse_key_script("<Break><C-c><LClick><RClick><Move -3 7><Idle 5><Shot frame_1>\r\nx", in, err)) << err;
  ASSERT_EQ(in.size(), 8u);
  EXPECT_EQ(in[0].kind, pc::Input::Break);
  EXPECT_EQ(in[1].kind, pc::Input::Break);
  EXPECT_EQ(in[2].kind, pc::Input::LClick);
  EXPECT_EQ(in[3].kind, pc::Input::RClick);
  EXPECT_EQ(in[4].kind, pc::Input::Move);
  EXPECT_EQ(in[4].dx, -3);
  EXPECT_EQ(in[4].dy, 7);
  EXPECT_EQ(in[5].kind, pc::Input::Idle);
  EXPECT_EQ(in[5].n, 5);
  EXPECT_EQ(in[6].kind, pc::Input::Shot);
  EXPECT_EQ(in[6].name, "frame_1");
  EXPECT_EQ(in[7].bytes, "x");  // newline and carriage return are ignored
}

TEST(KeyScript, MalformedScriptsAreRefusedWithTheLine) {
  // Near misses of valid tags: no closing bracket, a count that is missing, negative or not a
  // number, one number where Move needs two, a path as a shot name, the wrong case, an argument to
  // a key that takes none.
  const char* bad[] = {"<Foo>", "ab\n<Esc", "<Idle>", "<Idle -1>", "<Idle x>", "<Move 1>",
                       "<Shot ../up>", "<Shot>", "<>", "<esc>", "<C-1>", "<Enter 2>",
                       // counts beyond what a script can mean, and beyond a long
                       "<Idle 1000000001>", "<Idle 99999999999999999999>", "<Move 99999999999999999999 0>"};
  for (const char* b : bad) {
    std::vector<pc::Input> in;
    std::string err;
    EXPECT_FALSE(pc::parse_key_script(b, in, err)) << b;
    EXPECT_NE(err.find("key script line"), std::string::npos) << b;
  }
  std::vector<pc::Input> in;
  std::string err;
  // The vector is used again after this failure, so finding the count at in[0] below also requires
  // that the four keys before <Nope> do not stay in front of it.
  EXPECT_FALSE(pc::parse_key_script("ok\nok\n<Nope>", in, err));
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;
  ASSERT_TRUE(pc::parse_key_script("<Idle 1000000000>", in, err)) << err;  // the largest count
  EXPECT_EQ(in[0].n, 1000000000);
}

TEST(Keyboard, DeliversOneInputPerPollAndEndsWhenExhausted) {
  // The first poll delivers a, which the flush drops; the second delivers <Up>, read as 0 and then
  // 72. <Idle 2> answers the next two polls with no key, and the third finds b.
  start("a<Up><Idle 2>b");
  EXPECT_TRUE(pc::key_waiting());
  pc::flush_keys();  // drops only what was delivered: the script is not flushed
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 0);
  EXPECT_EQ(pc::read_key(), 72);
  EXPECT_FALSE(pc::key_waiting());
  EXPECT_FALSE(pc::key_waiting());
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 'b');
  support::expect_end([] { pc::key_waiting(); }, 3);  // an exhausted script ends the run
  pc::pc_finish();
}

TEST(Keyboard, BlockingReadPassesOverIdleAndMouse) {
  // A blocking read cannot report "no key", so it goes through the idle polls, the click and the
  // move within one call. <C-r> is the 18th letter, 0x12.
  start("<Idle 100><LClick><Move 4 4>q<C-r>");
  EXPECT_EQ(drain_keys(), "q\x12");
  pc::pc_finish();
}

// Headless, waiting for a person takes nothing from the script and never
// sleeps: the polls after it see the script exactly as without it.
TEST(Keyboard, WaitInputHeadlessChangesNothing) {
  start("<Idle 2>a<LClick>", true);
  pc::mouse_reset();
  int count, px, py;
  pc::wait_input();
  EXPECT_FALSE(pc::key_waiting());
  pc::wait_input();
  EXPECT_FALSE(pc::key_waiting());
  pc::wait_input();
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::read_key(), 'a');
  pc::wait_input();
  // The query is itself a poll: it takes the click from the script and then counts it.
  pc::mouse_button(0, count, px, py);
  EXPECT_EQ(count, 1);
  // Spent: waiting returns at once, the next poll ends the run.
  auto t0 = std::chrono::steady_clock::now();
  // Even one millisecond of sleep per call would add up to a second, ten times the limit. None of
  // these calls may end the run either; that is left to the poll below.
  for (int i = 0; i < 1000; ++i) pc::wait_input();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  support::expect_end([] { pc::key_waiting(); }, 3);  // an exhausted script ends the run
  pc::pc_finish();
}

TEST(Keyboard, BreakKeysThrowBreakRestart) {
  for (const char* s : {"<Break>", "<C-c>"}) {
    start(std::string("x") + s + "y");
    EXPECT_EQ(pc::read_key(), 'x');
    // The exception uses up the Break, so the session goes on and the next read gets the y after
    // it.
    EXPECT_THROW(pc::read_key(), BreakRestart) << s;
    EXPECT_EQ(pc::read_key(), 'y');
    pc::pc_finish();
  }
}

TEST(Mouse, CountersSinceLastQuery) {
  start("<LClick><LClick><RClick><Move 10 5><Move -3 2>k", true);
  // -1 reports a driver, 0 none, as the second half of this test shows.
  EXPECT_EQ(pc::mouse_reset(), -1);
  pc::set_video_mode(pc::kModeVga);
  int count, px, py, dx, dy;
  pc::mouse_button(0, count, px, py);  // delivers the first click
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(pc::key_waiting());     // a poll delivers the next input: a click
  EXPECT_FALSE(pc::key_waiting());     // the right click
  pc::mouse_button(0, count, px, py);  // delivers the first move
  EXPECT_EQ(count, 1);
  pc::mouse_button(0, count, px, py);
  EXPECT_EQ(count, 0);
  // Each button has its own count: the queries of the left button above have not cleared the right
  // click.
  pc::mouse_button(1, count, px, py);  // delivers the second move
  EXPECT_EQ(count, 1);
  // Motion is the sum of both moves, 10 - 3 = 7 and 5 + 2 = 7, and the position comes to the same.
  pc::mouse_motion(dx, dy);
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, 7);
  EXPECT_EQ(px, 7);
  EXPECT_EQ(py, 7);
  pc::mouse_motion(dx, dy);  // next is a key: nothing moves
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(pc::read_key(), 'k');
  // With k read the script is spent, and a mouse query ends the run just as a key poll does.
  EXPECT_THROW(pc::mouse_motion(dx, dy), ProgramEnd);
  pc::pc_finish();

  start("<LClick>");  // no driver: clicks are not counted
  EXPECT_EQ(pc::mouse_reset(), 0);
  // count still holds 1 from the right button, so the 0 below must be written by this call.
  pc::mouse_button(0, count, px, py);
  EXPECT_EQ(count, 0);
  pc::pc_finish();
}

// 21,475 moves of 100,000 pixels pass the range of the counters: they stop
// at its ends instead of wrapping round to the other direction.
TEST(Mouse, MotionCountersSaturate) {
  // 21,475 x 100,000 = 2,147,500,000, just over INT_MAX (2,147,483,647). One move fewer gives
  // 2,147,400,000, which would still fit and prove nothing.
  constexpr int kMoves = 21475;
  std::string script;
  for (int i = 0; i < kMoves; ++i) script += "<Move 100000 -100000>";
  // The trailing k keeps the script from being spent, since a motion query on a spent script
  // throws.
  start(script + "k", true);
  pc::mouse_reset();
  for (int i = 0; i < kMoves; ++i) EXPECT_FALSE(pc::key_waiting());  // each poll delivers one move
  int dx, dy;
  pc::mouse_motion(dx, dy);
  EXPECT_EQ(dx, INT_MAX);
  EXPECT_EQ(dy, INT_MIN);
  pc::mouse_motion(dx, dy);  // read: counted from zero again
  EXPECT_EQ(dx, 0);
  pc::pc_finish();
}

TEST(Screen, ScreenshotEqualsFramebufferThroughPalette) {
  support::ScratchDir dir("tyrax-pc");
  pc::SessionConfig cfg;
  cfg.script = "<Shot pic>";
  cfg.shots_dir = dir.path().string();
  pc::pc_start_with(cfg);
  // EGA: 16 colours, palette entry 0 (background) set to blue.
  pc::set_video_mode(pc::kModeEga);
  pc::set_palette(0, 1);
  for (int x = 0; x < 640; ++x) pc::put_pixel(x, 10, static_cast<std::uint8_t>(x % 16));
  pc::put_pixel(639, 349, 14);
  pc::put_pixel(640, 0, 3);  // outside: ignored
  EXPECT_THROW(pc::key_waiting(), ProgramEnd);  // takes the shot, then the script is spent
  pc::Image img;
  std::string err;
  ASSERT_TRUE(pc::read_png((dir.path() / "pic.png").string(), img, &err)) << err;
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 350);
  for (int x = 0; x < 640; ++x) {
    // Pixel value 0 now shows blue through the changed entry, while the others keep their standard
    // colours: x = 16 and x = 17 both come out as colour 1.
    pc::Rgb want = x % 16 == 0 ? pc::kStdColors[1] : pc::kStdColors[x % 16];
    ASSERT_EQ(img.at(x, 10), want) << "pixel " << x << ",10";
  }
  // Never drawn, so it holds value 0 and takes the new background colour.
  EXPECT_EQ(img.at(0, 0), pc::kStdColors[1]);
  EXPECT_EQ(img.at(639, 349), pc::kStdColors[14]);

  // CGA: pixel value 1 shows the colour register.
  pc::set_video_mode(pc::kModeCga);
  pc::set_cga_color(7);
  pc::put_pixel(5, 5, 1);
  pc::Image cga = pc::screen_image();
  EXPECT_EQ(cga.width, 640);
  EXPECT_EQ(cga.height, 200);
  EXPECT_EQ(cga.at(5, 5), pc::kStdColors[7]);
  EXPECT_EQ(cga.at(6, 5), pc::kStdColors[0]);
  // Leaving graphics must not lose the picture: final.png below has the 200 rows of the CGA
  // screen, not the 350 of EGA or an empty text screen.
  pc::set_video_mode(3);
  pc::pc_finish();
  // final.png: the last graphics screen of the run.
  pc::Image fin;
  ASSERT_TRUE(pc::read_png((dir.path() / "final.png").string(), fin, &err)) << err;
  EXPECT_EQ(fin.height, 200);
  EXPECT_EQ(fin.at(5, 5), pc::kStdColors[7]);
}

TEST(Screen, ModeGeometry) {
  // The text modes 3 and 7 come last, after graphics modes, so their zeros also show that the old
  // geometry is cleared.
  struct { int mode, w, h, colours; } table[] = {
      {6, 640, 200, 2}, {16, 640, 350, 16}, {18, 640, 480, 16}, {20, 720, 348, 2},
      {32, 640, 400, 16}, {64, 640, 400, 2}, {66, 640, 400, 16}, {3, 0, 0, 0}, {7, 0, 0, 0}};
  for (auto t : table) {
    pc::set_video_mode(t.mode);
    EXPECT_EQ(pc::video.width, t.w) << t.mode;
    EXPECT_EQ(pc::video.height, t.h) << t.mode;
    EXPECT_EQ(pc::video.colours, t.colours) << t.mode;
    EXPECT_EQ(pc::in_graphics(), t.w > 0) << t.mode;
  }
  // The video state outlives the test, so it is put back to text mode.
  pc::set_video_mode(3);
}

TEST(Console, TextScreenTraceAndUtf8) {
  support::ScratchDir dir("tyrax-pc");
  pc::SessionConfig cfg;
  cfg.trace_path = (dir.path() / "trace.txt").string();
  pc::pc_start_with(cfg);
  pc::console_clear();
  // The space after \xbb also ends the escape; an f directly behind it would be read as another
  // hex digit.
  pc::console_line("\xc9\xcd\xbb frame");   // double-line corner, horizontal, corner
  pc::console_line("\t\tTab");
  pc::console_line("");
  // The length 13 takes in the zero byte and the junk behind it. The trace stops at the zero and
  // drops the trailing blanks, leaving "label".
  pc::trace_graphics(100, 200, std::string("label   \0junk", 13));
  pc::trace_graphics(1, 2, "     ");        // blanks only: skipped
  pc::console_write("part");
  // The trace writes a console line when it is complete, so both parts appear as one "C partial".
  // It is the fourth line, which puts the cursor on row 4; graphics text does not move it.
  pc::console_write("ial\r\n");
  EXPECT_EQ(pc::video.text_ch[0][0], 0xC9);
  EXPECT_EQ(pc::video.text_ch[1][16], 'T');  // two tab stops
  EXPECT_EQ(pc::video.text_row, 4);
  pc::pc_finish();
  EXPECT_EQ(slurp(dir.path() / "trace.txt"),
            "C \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 frame\n"
            "C \t\tTab\n"
            "C\n"
            "G 100 200 label\n"
            "C partial\n");
  // The Greek capital omega and the ohm sign are different Unicode characters, but both map to the
  // one CP437 code 0xEA.
  EXPECT_EQ(pc::utf8_to_cp437("\xe2\x95\x94\xce\xa9\xe2\x84\xa6x"), "\xc9\xea\xeax");
}

TEST(System, ClockHonoursSourceDateEpoch) {
  setenv("SOURCE_DATE_EPOCH", "1000000000", 1);  // 2001-09-09 01:46:40 UTC
  EXPECT_EQ(pc::date_text(), "09/09/01");
  EXPECT_EQ(pc::time_text(), "01:46:40.00");
  setenv("SOURCE_DATE_EPOCH", "253402300799", 1);  // the last second of 9999
  EXPECT_EQ(pc::date_text(), "12/31/99");
  EXPECT_EQ(pc::time_text(), "23:59:59.00");
  // Common number parsers accept a leading blank, a sign or a numeric start such as "12x"; here
  // the whole text must be digits. 253402300800 is one second past the largest value taken above.
  for (const char* bad : {"abc", "12x", "-5", "1.5", " 1", "+1", "253402300800", "99999999999999999999"}) {
    setenv("SOURCE_DATE_EPOCH", bad, 1);
    SCOPED_TRACE(bad);
    ProgramEnd e = support::expect_end([] { pc::clock_now(); }, 2);
    EXPECT_EQ(e.message.rfind("SOURCE_DATE_EPOCH must be a whole number of seconds", 0), 0u) << e.message;
  }
  // The unset case runs last, so no fixed clock is left in the environment for later tests.
  for (bool empty : {true, false}) {  // empty is as if unset: the clock runs
    if (empty) setenv("SOURCE_DATE_EPOCH", "", 1);
    else unsetenv("SOURCE_DATE_EPOCH");
    // The running clock has no fixed value to compare, so only the lengths of MM/DD/YY and
    // HH:MM:SS.hh are checked.
    EXPECT_EQ(pc::date_text().size(), 8u);
    EXPECT_EQ(pc::time_text().size(), 11u);
  }
}

TEST(Session, ConfigurationErrorsHaveStatusTwo) {
  auto expect_status2 = [](auto&& f, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(support::expect_end(f, 2).message.empty()) << what;
  };
  expect_status2([] { start("<Bad>"); }, "malformed script");
  expect_status2([] { pc::SessionConfig c; c.shots_dir = "/nonexistent/dir"; pc::pc_start_with(c); }, "shots dir");
  // pc_start takes its settings from the environment, unlike pc_start_with, so the variable has to
  // be removed again below or it would reach later tests in this process.
  expect_status2([] { setenv("TYRAX_UI", "tv", 1); pc::pc_start(); }, "TYRAX_UI");
  unsetenv("TYRAX_UI");
  pc::pc_finish();
}
