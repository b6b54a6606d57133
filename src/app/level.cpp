// dElay, Voltage and Num_avgs: the settings of the next measurement.
#include <cmath>

#include "app/commands.h"
#include "state/state.h"
#include "ui/ui.h"

// Each command lets NEWX or NEWI edit its nsgnl field in place and returns early when iflag is 0.
// Otherwise voltge and numavg correct a value out of range before TYXHEAD runs, so the header
// follows the final setting.
Command delayc() {
  int iflag = 0;
  TYXPROMPT();
  NEWX(iflag, " phase delay correction (ms):", nsgnl.tcor);
  if (iflag == 0) return Command::none;
  TYXHEAD();
  WAIT_PLS();
  return Command::freq_rsp;  // Freq_rsp measures with it
}

void voltge() {
  int iflag = 0;
  TYXPROMPT();
  // Saved before NEWX overwrites the field: an entry of 0 is undone from it, while 12 becomes 10.
  float volt0 = nsgnl.volt;
  NEWX(iflag, " Enter voltage level (must be between 0 and 10.0)", nsgnl.volt);
  if (iflag == 0) return;
  if (std::fabs(nsgnl.volt) > 10.0f) {
    TYXANYKEY(" ERROR: Voltage level too high, set to maximum voltage.");
    nsgnl.volt = 10.0f;
  }
  if (nsgnl.volt <= 0.0f) {
    TYXANYKEY(" ERROR: Voltage level must be greater than 0. Voltage not changed.");
    nsgnl.volt = volt0;
  }
  TYXHEAD();
}

void numavg() {
  std::int16_t navg0 = nsgnl.navg;
  int iflag = 0;
  TYXPROMPT();
  NEWI(iflag, " Enter number of averages ", nsgnl.navg);
  if (iflag == 0) return;
  if (nsgnl.navg <= 0) {
    TYXANYKEY(" ERROR: number of averages must be greater than 0");
    nsgnl.navg = navg0;
  }
  TYXHEAD();
}
