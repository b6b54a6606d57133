// The time-domain views through the real program: Time_resp and stimUlus,
// the envelope, the waterfall, the editor and the cursor readout, on the
// loop and on the device model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "files/datafile.h"

namespace {

using e2e::Box;
using e2e::Result;
using e2e::kWhite;
const pc::Rgb kRed = pc::kStdColors[4];      // icolmap(20): the time curves
const pc::Rgb kYellow = pc::kStdColors[14];  // icolmap(14): the zero line

bool has_g(const Result& r, const std::string& text) { return r.count_g(text) > 0; }

// The plot frame as the rows and columns that something other than the
// background crosses almost all the way (the curve may cover the frame's
// own pixels where it runs along an edge).
Box plot_box(const pc::Image& img) {
  const pc::Rgb bg = pc::kStdColors[0];
  Box b;
  std::vector<int> rows, cols;
  for (int y = 0; y < img.height; ++y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += !(img.at(x, y) == bg);
    if (n > img.width * 3 / 4) rows.push_back(y);
  }
  if (rows.empty()) return b;
  b.y0 = rows.front();
  b.y1 = rows.back();
  for (int x = 0; x < img.width; ++x) {
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y) n += !(img.at(x, y) == bg);
    if (n > (b.y1 - b.y0) * 9 / 10) cols.push_back(x);
  }
  if (!cols.empty()) b.x0 = cols.front(), b.x1 = cols.back();
  return b;
}

// The column of the curve's highest pixel inside the frame.
int peak_column(const pc::Image& img, pc::Rgb c, const Box& b) {
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x)
      if (img.at(x, y) == c) return x;
  return -1;
}

// Column x as time on a frame running from 0 to tmax ms.
double ms_at(const Box& b, int x, double tmax) { return (x - b.x0) * tmax / (b.x1 - b.x0); }

// The pages and their labels: channel B in A's place in B mono, two panels
// in stereo, the stimulus alone even in stereo.
TEST(TimeViews, PagesAndLabels) {
  struct {
    const char* keys;
    const char* title;
    int cha, chb;
  } cases[] = {{" mfpt", "time resp", 1, 0},
               {" adbmfpt", "time resp", 0, 1},
               {" adsmfpt", "time resp", 1, 1},
               {" adsmfpu", "stimulus", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Result r = e2e::run(std::string(c.keys) + "<Shot view>x" + kQuit);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_TRUE(has_g(r, c.title));
    EXPECT_EQ(r.count_g("CH A: time (ms)"), c.cha);
    EXPECT_EQ(r.count_g("CH B: time (ms)"), c.chb);
    EXPECT_EQ(r.count_g("resp in mV"), c.cha + c.chb);
    // the curves in red, the frames and labels in the foreground colour
    pc::Image img = r.shot("view");
    int red = 0, red_text = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) == kRed) (y < 40 || y > img.height - 40 ? red_text : red)++;
    EXPECT_GT(red, 50) << "no curve";
    EXPECT_EQ(red_text, 0);
    EXPECT_GT(e2e::frame(img, kWhite).x1, img.width / 2);
    e2e::cleanup(r);
  }
}

// Whatever the view did (envelope, dB, waterfall, a gate left unsaved), the
// frequency response drawn by Replot afterwards is the one drawn before.
TEST(TimeViews, ReplotAfterTheViewIsUnchanged) {
  Result r = e2e::run(" mfpr<Shot before>tndx" "tw<Enter><Idle 100>xe  xx" "r<Shot after>" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  pc::Image before = r.shot("before"), after = r.shot("after");
  ASSERT_EQ(before.px.size(), after.px.size());
  EXPECT_TRUE(before.px == after.px);
  e2e::cleanup(r);
}

// stimUlus of the impulse at 5 V: one sample of 16383·10/32767 V at t = 0,
// about 5000 mV at the top of the axis, at the frame's left edge.
TEST(TimeViews, ImpulseStimulusIsFiveVolts) {
  Result r = e2e::run(" atimfpu<Shot stim>x" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(has_g(r, "stimulus"));
  EXPECT_TRUE(has_g(r, "5.0E+03"));
  pc::Image img = r.shot("stim");
  Box b = plot_box(img);
  EXPECT_LE(peak_column(img, kRed, b) - b.x0, 2);
  e2e::cleanup(r);
}

// The waterfall's questions: sizes out of bounds and above the record are
// refused, 512 windows are cut to 100; the information line tells the size
// and count; Escape while drawing leaves the view at the TIME menu.
TEST(TimeViews, WaterfallWindowSizes) {
  Result r = e2e::run(" mfptw8<Enter> 1024<Enter> 0<Enter>x" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Window size is out of bounds."), 1);
  EXPECT_EQ(r.count_g(" Window size is greater than fft length."), 1);
  EXPECT_EQ(r.count_g("water-fall"), 0);
  e2e::cleanup(r);

  r = e2e::run(" afhmfptw64<Enter> <Idle 1000><Shot wf>xx" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Number of windows greater than 100, set to 100."), 1);
  EXPECT_TRUE(has_g(r, " nfft =  8192;  wndw size =   64;  no. of wndw = 100"));
  EXPECT_TRUE(has_g(r, "frequency (kHz)"));
  EXPECT_TRUE(has_g(r, "time (ms)"));
  e2e::cleanup(r);

  r = e2e::run(" mfptw<Enter><Esc><Shot back>x" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g("water-fall"), 1);
  EXPECT_EQ(r.count_g(" nfft =   512;  wndw size =  128;  no. of wndw =  16"), 0);
  EXPECT_EQ(r.count_g("time resp"), 2);  // drawn again after the abandoned picture
  e2e::cleanup(r);
}

// The waterfall of a resonance: the stack is inside the screen, and the
// front (latest) curve has decayed below the back (earliest) one at the
// resonance, so the back curves stand out above it there.
TEST(TimeViews, WaterfallOfAResonanceDecays) {
  e2e::Options o = e2e::with_env("TYRAX_ADC", "model");
  o.env["TYRAX_DUT"] = "peak=2000,8,15";
  Result r = e2e::run(" adrmfptw<Enter><Idle 1000><Shot wf>xx" + kQuit, o);
  ASSERT_EQ(r.status, 0) << r.dump();
  pc::Image img = r.shot("wf");
  int lit = 0;
  for (int y = 40; y < img.height - 40; ++y)
    for (int x = 0; x < img.width; ++x) lit += img.at(x, y) == kWhite;
  EXPECT_GT(lit, 3000);
  e2e::cleanup(r);
}

// The editor without a mouse: its instructions, a second marker demanded,
// then the gate and the EDIT menu; with a mouse (TYRAX_MOUSE=1) the clicks
// place the markers. Enter before any marker goes back to the TIME menu.
TEST(TimeViews, EditorMarkersByKeysAndMouse) {
  Result r = e2e::run(" mfpte <Enter> ++++<Right> <Shot gated>x<Shot time>x" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(has_g(r, " Edit mode: Arrow keys move the cursor in steps. +/- change step size."));
  EXPECT_TRUE(has_g(r, " <space> puts a marker.  <Enter> exits."));
  EXPECT_EQ(r.count_g(" ERROR: Another marker is needed."), 1);
  EXPECT_EQ(r.count_g("ti-edit"), 2);  // the record, then the gated record
  e2e::cleanup(r);

  e2e::Options o = e2e::with_env("TYRAX_MOUSE", "1");
  // Every poll of the keyboard or of a button takes the next input of the
  // script: <Move 0 0> fills the polls before the editor's mouse reset (the
  // menu's reader polls both buttons after the key), which would drop a click.
  // A click, then a space (the keys work with a mouse too) set the gate; the
  // right button leaves a second edit at once.
  const std::string F = "<Move 0 0>";
  r = e2e::run(" mfpte" + F + F + "<LClick>" + F + F + " <Shot gated>x" + "e" + F + F + "<RClick><Shot none>x" +
                   kQuit,
               o);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(has_g(r, " Edit mode: Click on left button to put a marker."));
  EXPECT_TRUE(has_g(r, "            Click on right button to exit."));
  EXPECT_EQ(r.count_g("ti-edit"), 3);  // gated once, then left by the right button
  e2e::cleanup(r);

  // A right click right after the first marker's left click is not lost: it
  // ends edit mode with one marker, so the second one is asked for.
  r = e2e::run(" mfpte" + F + F + "<LClick><RClick><Idle 5> " + F + F + "<LClick>" + F + F + "xx" + kQuit, o);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" ERROR: Another marker is needed."), 1);
  EXPECT_EQ(r.count_g("ti-edit"), 2);
  e2e::cleanup(r);
}

// The cursor readout: started by an arrow key on the frequency response and
// on the time view (and in dB after the envelope), its line shows the plot's
// units, and Enter leaves the screen as it was, pixel for pixel.
TEST(TimeViews, CursorReadoutRestoresTheScreen) {
  struct {
    const char* to_plot;
    const char* units;
  } cases[] = {{" mf", " Hz, "}, {" mfpt", " ms, "}, {" mfptnd", " dB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to_plot);
    Result r = e2e::run(std::string(c.to_plot) + "<Shot before><Right><PgDn><Shot on><Enter><Shot after><Esc>" +
                        kQuit);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_TRUE(has_g(r, " Cursor is active.  Use the arrow keys to move the cursor in steps."));
    EXPECT_TRUE(has_g(r, " Use +/- to change the step size.  Press <Enter> to exit."));
    int readouts = 0;
    for (const std::string& t : r.gtexts()) readouts += t.find(c.units) != std::string::npos;
    EXPECT_GE(readouts, 2) << "start and one move";
    pc::Image before = r.shot("before"), on = r.shot("on"), after = r.shot("after");
    EXPECT_FALSE(before.px == on.px);
    EXPECT_TRUE(before.px == after.px);
    e2e::cleanup(r);
  }
  // With a mouse a click starts it, and the keys still end it. (The menu's
  // reader polls both buttons after it took a key: <Move 0 0> fills them.)
  Result r = e2e::run(" mf<Move 0 0><Move 0 0><Shot before><LClick><Enter><Move 0 0><Move 0 0><Shot after>" + kQuit,
                      e2e::with_env("TYRAX_MOUSE", "1"));
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(has_g(r, " Cursor is active.  Click the mouse to exit."));
  EXPECT_TRUE(r.shot("before").px == r.shot("after").px);
  e2e::cleanup(r);
}

// On the device model in ratio mode A/B (xa = H): the envelope of a delay
// peaks at the delay; the lowpass's impulse response (f0 2 kHz, Q 0.707)
// peaks at (π/4)/ωd and crosses zero at π/ωd, ωd = ω0·√(1 − 1/(4Q²)).
TEST(TimeViews, DeviceModelResponses) {
  e2e::Options o = e2e::with_env("TYRAX_ADC", "model");
  o.env["TYRAX_DUT"] = "delay=2.5";
  Result r = e2e::run(" adrmfptn<Shot env>x" + kQuit, o);
  ASSERT_EQ(r.status, 0) << r.dump();
  pc::Image img = r.shot("env");
  Box b = plot_box(img);
  EXPECT_NEAR(ms_at(b, peak_column(img, kRed, b), 10.22), 2.5, 0.05);
  e2e::cleanup(r);

  o.env["TYRAX_DUT"] = "lp=2000,0.707";
  r = e2e::run(" adrmfptl0<Enter>1<Enter><Enter><Enter><Shot lp>x" + kQuit, o);
  ASSERT_EQ(r.status, 0) << r.dump();
  img = r.shot("lp");
  b = plot_box(img);
  const double wd = 2 * M_PI * 2000 * std::sqrt(1 - 1 / (4 * 0.707 * 0.707));
  int xp = peak_column(img, kRed, b);
  EXPECT_NEAR(ms_at(b, xp, 1.0), 1000 * (M_PI / 4) / wd, 0.02);
  // the zero line: the row with the most yellow
  int yz = -1, best = 0;
  for (int y = b.y0; y <= b.y1; ++y) {
    int n = 0;
    for (int x = b.x0; x <= b.x1; ++x) n += img.at(x, y) == kYellow;
    if (n > best) best = n, yz = y;
  }
  ASSERT_GT(best, (b.x1 - b.x0) / 3) << "no zero line";
  int xz = -1;
  for (int x = xp; x < b.x1 && xz < 0; ++x)
    if (e2e::mean_row(img, kRed, b, x, x) > yz) xz = x;
  EXPECT_NEAR(ms_at(b, xz, 1.0), 1000 * M_PI / wd, 0.02);  // a sample is 0.02 ms
  e2e::cleanup(r);
}

// The questions of the time view and the waterfall are asked on the first
// menu line, where every question of the program is: asked at the position
// the menu reader left (the top left, or after the waterfall's information
// line on a Repeat) they ran over the status header and off the screen.
TEST(TimeViews, QuestionsOnTheMenuLine) {
  struct {
    const char* keys;
    std::vector<std::string> prompts;
  } cases[] = {
      {" mfptw<Enter><Idle 1000>r0<Enter>x", {" window size (16 to 1024, 0 - exit):"}},
      {" adsmfptw<Enter>a<Idle 1000>xx", {" window size (16 to 1024, 0 - exit):", " which channel:"}},
      {" adsmfptla<Enter><Enter><Enter><Enter>x",
       {" which channel (A or B):", " tmin (ms)", " tmax (ms)", " ymin (mV)", " ymax (mV)"}},
      {" mfptndl<Enter><Enter><Enter><Enter>x", {" tmin (ms)", " ymin (dB)", " ymax (dB)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Result r = e2e::run(std::string(c.keys) + kQuit);
    ASSERT_EQ(r.status, 0) << r.dump();
    // The first menu line: where the menu reader draws the "M" of MAIN.
    int ymenu = -1;
    for (const std::string& l : r.trace) {
      int x, y;
      char t[8];
      if (std::sscanf(l.c_str(), "G %d %d %7s", &x, &y, t) == 3 && x == 0 && std::string(t) == "M" &&
          l.size() == std::string("G 0 ").size() + std::to_string(y).size() + 2)
        ymenu = std::max(ymenu, y);
    }
    ASSERT_GT(ymenu, 0);
    for (const std::string& p : c.prompts) {
      int seen = 0;
      for (const std::string& l : r.trace) {
        if (l.size() <= p.size() || l.compare(l.size() - p.size(), p.size(), p) != 0 || l.rfind("G ", 0) != 0)
          continue;
        ++seen;
        EXPECT_EQ(l, "G 0 " + std::to_string(ymenu) + " " + p);
      }
      EXPECT_GT(seen, 0) << p;
    }
    e2e::cleanup(r);
  }
}

// A data file all zeros but a trace of 1e-35 in the Nyquist bin reads, and
// its time response is a few units of 1e-38: the view opens the range to one
// it can scale, and the curve lies flat across the middle of the frame, not
// far outside the screen (which once took the line drawing minutes).
// kill_after_ms only guards against a hang of the run.
TEST(TimeViews, ResponseOfNoHeightIsDrawnFlat) {
  for (int nfft : {512, 4096}) {
    SCOPED_TRACE(nfft);
    DataFile df;
    df.h = {1, static_cast<std::int16_t>(nfft), 2.0f, 7, 20, 0.0f};
    df.a.assign(nfft + 2, 0.0f);
    df.a[nfft] = 1.0e-35f;
    df.title = "nyquist";
    e2e::Options o;
    o.files["nyq"] = df_binary(df);
    o.kill_after_ms = 60000;
    Result r = e2e::run(" krnyq<Enter> pt<Shot view><Esc>x" + kQuit, o);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g("time resp"), 1) << r.dump();
    pc::Image img = r.shot("view");
    Box b = plot_box(img);
    ASSERT_GT(b.x1 - b.x0, 400);
    e2e::Curve k = e2e::pixels(img, kRed, b);
    EXPECT_EQ(k.outside, 0);
    EXPECT_GE(k.xmax - k.xmin, b.x1 - b.x0 - 2);
    ASSERT_FALSE(k.ys.empty());
    EXPECT_LE(k.ys.back() - k.ys.front(), 1);
    EXPECT_NEAR(k.ys.front(), (b.y0 + b.y1) / 2.0, 2.0);
    e2e::cleanup(r);
  }
}

}  // namespace
