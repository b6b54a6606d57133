// The active acquisition back end, and its choice at program start.
#include <memory>
#include <optional>
#include <string>

#include "common/program_end.h"
#include "daq/backend.h"
#include "daq/calibrated.h"
#ifdef TYRAX_HAVE_JACK
#include "daq/jack.h"
#endif
#include "daq/model.h"
#include "pc/console.h"
#include "pc/system.h"

namespace {

AcqBackend* active = nullptr;          // null: the simulated loop
std::unique_ptr<DeviceModel> model;    // the model chosen at start
std::unique_ptr<CalibratedBackend> calibrated;  // the chosen one behind the calibration files

// The console shows PC character codes; values from the environment are UTF-8.
[[noreturn]] void config_error(const std::string& msg) { throw ProgramEnd{pc::utf8_to_cp437(msg), 2}; }

}  // namespace

AcqBackend& acq_backend() { return active ? *active : simulated_loop(); }
void set_acq_backend(AcqBackend* b) { active = b; }

void choose_acq_backend() {
  // The calibration files are read before any back end is set up, so that a
  // bad one ends the start with nothing opened.
  std::optional<CalChannel> cal_a = cal_channel("TYRAX_CAL_A");
  std::optional<CalChannel> cal_b = cal_channel("TYRAX_CAL_B");
  std::string adc = pc::env("TYRAX_ADC").value_or("");
  if (adc.empty() || adc == "loop") {
    set_acq_backend(nullptr);
  } else if (adc == "model") {
    Dut dut;
    std::string err;
    if (!parse_dut(pc::env("TYRAX_DUT").value_or(""), dut, err)) config_error(err);
    model = std::make_unique<DeviceModel>(std::move(dut));
    set_acq_backend(model.get());
  } else if (adc == "jack") {
#ifdef TYRAX_HAVE_JACK
    set_acq_backend(&open_jack_backend());
#else
    config_error("TYRAX_ADC=jack: this build has no jack back end (the JACK or soxr library was not found; "
                 "choices: loop, model)");
#endif
  } else {
    config_error("TYRAX_ADC must be loop, model or jack, not " + adc);
  }
  if (cal_a || cal_b) {
    calibrated = std::make_unique<CalibratedBackend>(acq_backend(), std::move(cal_a), std::move(cal_b));
    set_acq_backend(calibrated.get());
  }
}
