// tyxsweep behind calibration files: the back end divides the single take by
// the file's curve, so a file holding the device model's own lowpass leaves
// the fundamental flat, and a sensitivity line moves it by its dB.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "cal_fixture.h"
#include "support.h"

namespace fs = std::filesystem;

TEST(TyxsweepCalibrated, TheLowpassFileFlattensTheFundamental) {
  support::ScratchDir dir("tyxsweep-cal");
  struct Case {
    const char* first_line;
    double db;  // the fundamental everywhere
  } cases[] = {{"", 0.0}, {"sensitivity 6\n", -6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    support::write_file(dir / "lp.cal", support::lowpass_calibration(c.first_line));
    std::string cmd = "cd '" + dir.path().string() +
                      "' && env -i PATH=/usr/bin:/bin TYRAX_ADC=model TYRAX_DUT='lp=2000,0.707' TYRAX_CAL_A=lp.cal " +
                      TYXSWEEP_BIN " flat >sweep.out 2>sweep.err";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << support::slurp(dir / "sweep.err");
    int rows = 0;
    for (const std::string& l : support::read_lines(dir / "flat.frd")) {
      double f, db, deg;
      if (l.empty() || l[0] == '*' || std::sscanf(l.c_str(), "%lf %lf %lf", &f, &db, &deg) != 3) continue;
      if (f < 50 || f > 15000) continue;
      ++rows;
      ASSERT_NEAR(db, c.db, 0.01) << f << " Hz";
      ASSERT_NEAR(std::remainder(deg, 360.0), 0.0, 0.1) << f << " Hz";
    }
    EXPECT_GT(rows, 300);
    EXPECT_NE(support::slurp(dir / "sweep.out").find("calibration: Channel A calibrated by TYRAX_CAL_A=lp.cal: 2001 points"),
              std::string::npos)
        << support::slurp(dir / "sweep.out");
  }
}
