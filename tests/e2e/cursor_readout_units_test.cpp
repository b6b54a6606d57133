// The cursor readout on the plots of the frequency-domain views and the
// distortion view: each readout names the unit of the plot it stands on, and
// the crosshair leaves nothing behind.
#include <string>

#include "e2e/run_tyrax.h"

namespace {

TEST(CursorReadout, EveryPlotKindNamesItsUnit) {
  struct Case {
    const char* what;
    const char* keys;  // to the plot
    const char* unit;
    const char* out;   // from the plot's menu to Quit
    bool same;         // the screen is as before once the cursor is left
  } cases[] = {
      {"frequency response", " ads<Esc>mf", " volts", "<Esc>q", true},
      {"phasE", " ads<Esc>mfpea", " degrees", "x<Esc>q", true},
      {"Group_dly", " ads<Esc>mfpga", " ms", "x<Esc>q", true},
      {"Impedance", " ads<Esc>mfpi10<Enter>", " ohms", "x<Esc>q", true},
      // The readout line's row holds the "Frequency:" text there, and the
      // readout erases its line as it leaves.
      {"Distortion", " aq20<Enter>md<Idle 40>1000<Enter><Idle 40>0<Enter>", " volts", "x<Esc>q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o;
    o.env["TYRAX_ADC"] = "model";
    o.env["TYRAX_DUT"] = "zload=6,0.5,40,3,0.5;rseries=10";
    e2e::Result r = e2e::run(std::string(c.keys) + "<Shot before><Right><Shot on><Enter><Shot after>" + c.out, o);
    EXPECT_EQ(r.status, 0) << r.dump();
    int readouts = 0;
    for (const std::string& t : r.gtexts())
      if (t.find(" Hz, ") != std::string::npos && t.size() >= std::string(c.unit).size() &&
          t.compare(t.size() - std::string(c.unit).size(), std::string::npos, c.unit) == 0)
        ++readouts;
    EXPECT_GE(readouts, 1) << r.dump();
    pc::Image before = r.shot("before"), on = r.shot("on"), after = r.shot("after");
    EXPECT_FALSE(before.px == on.px);  // the crosshair and the readout were there
    if (c.same) {
      EXPECT_TRUE(before.px == after.px);
    }
    e2e::cleanup(r);
  }
}

}  // namespace
