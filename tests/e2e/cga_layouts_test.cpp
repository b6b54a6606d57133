// The views of two and four plot boxes on the CGA, whose half screen holds
// fewer than ten text lines: they are drawn, and the program runs on to Quit.
#include "e2e/run_tyrax.h"

namespace {

TEST(CgaLayouts, TwoPanelViewsAreDrawn) {
  struct Case {
    const char* what;
    const char* keys;
  } cases[] = {
      {"phasE", " ads<Esc>mfpea<Shot v>x<Esc>q"},
      {"Group_dly", " ads<Esc>mfpga<Shot v>x<Esc>q"},
      {"Impedance", " ads<Esc>mfpi10<Enter><Shot v>x<Esc>q"},
      {"Distortion", " aq20<Enter>md<Idle 40>1000<Enter><Idle 40>0<Enter><Shot v>x<Esc>q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o;
    o.esi = "cga";
    o.env["TYRAX_ADC"] = "model";
    o.env["TYRAX_DUT"] = "zload=6,0.5,40,3,0.5;rseries=10";
    e2e::Result r = e2e::run(c.keys, o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c("boxcord"), 0);
    // something of the view is on the screen: more than one plot frame's worth of ink
    pc::Image img = r.shot("v");
    int ink = 0;
    for (const pc::Rgb& p : img.px) ink += !(p == pc::Rgb{0, 0, 0});
    EXPECT_GT(ink, 3000);
    e2e::cleanup(r);
  }
}

}  // namespace
