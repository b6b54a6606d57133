// The figures per band (see room.h): the response cut at its broadband
// onset, each band filtered (forward, or on the reversed response), the
// decay analysed, the figures and their validity.
#include "tyxroom/room.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Formats passed here may hold at most two conversions, both for doubles. One that uses only the
// first ignores b, and text beyond 199 characters is cut.
std::string fmt(const char* f, double a, double b = 0) {
  char s[200];
  std::snprintf(s, sizeof s, f, a, b);
  return s;
}

// The figures of one decay; bw the band's width (0 broadband).
void figures(RoomRow& row, double bw, bool reverse) {
  const Decay& d = row.decay;
  // Fits the line between hi and lo dB and fills the figure, its fit and its r in the row. The
  // tests after the fit do not stop at the first failure: each adds its reason, so a figure can
  // have a value and still carry several reasons against it.
  auto time_figure = [&](Figure& f, DecayFit& fit, double& r, double hi, double lo, double need) {
    if (!d.found) {
      f.why.push_back("no decay above the noise");
      return;
    }
    fit = fit_decay(d, hi, lo);
    if (!fit.found) {
      f.why.push_back(fmt("the decay does not reach %.0f dB within the response", lo));
      return;
    }
    f.computed = true;
    f.value = fit.t60;
    r = fit.r;
    if (d.range_db < need)
      f.why.push_back(fmt("decay range %.1f dB above the noise, %.0f dB needed", d.range_db, need));
    // Only r squared counts, so the negative r of a falling line does no harm: r = -0.996 gives
    // 8.0 and passes, r = -0.99 gives 19.9 and is called curved.
    double xi = 1000.0 * (1.0 - fit.r * fit.r);
    if (xi > kMostCurvature) f.why.push_back(fmt("curved decay: 1000(1 - r^2) = %.1f, at most %.0f", xi, kMostCurvature));
    if (bw > 0) {
      // A band 88 Hz wide with a decay time of 0.1 s has B T = 8.8: too short forward, where 16 is
      // needed, but accepted on the reversed response, where 4 is enough.
      double least = reverse ? kLeastBtReverse : kLeastBtForward;
      if (fit.t60 * bw < least)
        f.why.push_back(fmt("shorter than the filter's own ringing: B T = %.1f, at least %.0f", fit.t60 * bw, least));
    }
    // This comes after the tests, because a figure is valid exactly when none of them left a
    // reason.
    f.valid = f.why.empty();
  };
  time_figure(row.edt, row.fit_edt, row.r_edt, 0.0, -10.0, kRangeEdt);
  time_figure(row.t20, row.fit_t20, row.r_t20, -5.0, -25.0, kRangeT20);
  time_figure(row.t30, row.fit_t30, row.r_t30, -5.0, -35.0, kRangeT30);
  // These four need no regression, so only the missing decay and the decay range can count against
  // them.
  for (Figure* f : {&row.c50, &row.c80, &row.d50, &row.ts}) {
    if (!d.found) {
      f->why.push_back("no decay above the noise");
      continue;
    }
    f->computed = true;
    if (d.range_db < kRangeEnergy)
      f->why.push_back(fmt("decay range %.1f dB above the noise, %.0f dB needed", d.range_db, kRangeEnergy));
    f->valid = f->why.empty();
  }
  if (d.found) {
    row.c50.value = decay_clarity_db(d, 0.05);
    row.c80.value = decay_clarity_db(d, 0.08);
    row.d50.value = decay_definition(d, 0.05);
    row.ts.value = d.ts_s * 1000.0;
  }
}

// Sample at becomes index 0, which sets the time origin for the decay analysis. It must not be
// beyond y.size(), since the unsigned subtraction would wrap.
std::vector<double> squared_from(const std::vector<double>& y, std::size_t at) {
  std::vector<double> e(y.size() - at);
  for (std::size_t i = at; i < y.size(); ++i) e[i - at] = y[i] * y[i];
  return e;
}

}  // namespace

// Works on squares, where 20 dB is a factor of 0.01: with a peak of 0.5 the first sample of
// magnitude 0.05 or more is the onset. Polarity does not matter, and an empty or silent response
// gives 0.
std::size_t room_onset(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, v * v);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] * x[i] >= 0.01 * peak) return i;
  return 0;
}

// Checks the input first, then sorts the bands into kept and left out, and analyses each kept band
// and last the unfiltered response. On false, out may be partly filled and should not be used.
bool analyse_room(const WavData& wav, const RoomOptions& opt, RoomResult& out, std::string& why) {
  out = RoomResult{};
  out.opt = opt;
  out.fs = wav.rate;
  out.bits = wav.bits;
  out.is_float = wav.is_float;
  out.channels = static_cast<int>(wav.channels.size());
  out.frames = wav.frames();
  if (wav.frames() == 0) {
    why = "empty: no samples";
    return false;
  }
  if (opt.channel < 1 || opt.channel > out.channels) {
    why = "has " + std::to_string(out.channels) + " channel" + (out.channels == 1 ? "" : "s") + ", no channel " +
          std::to_string(opt.channel);
    return false;
  }
  if (wav.rate < 8000) {
    why = fmt("a rate of %g Hz: the bands need 8000 Hz or more", wav.rate);
    return false;
  }
  const std::vector<double>& x = wav.channels[static_cast<std::size_t>(opt.channel - 1)];
  for (double v : x) {
    // Tested sample by sample before the peak, because std::max would pass over a NaN and leave it
    // to reach the filters.
    if (!std::isfinite(v)) {
      why = "holds a sample that is not a finite number";
      return false;
    }
    out.peak = std::max(out.peak, std::fabs(v));
  }
  if (!(out.peak > 0)) {
    why = "silent: every sample of channel " + std::to_string(opt.channel) + " is 0";
    return false;
  }
  out.onset = room_onset(x);
  const double length_s = static_cast<double>(x.size() - out.onset) / wav.rate;
  if (length_s < 0.1) {
    why = fmt("shorter than a band needs: %.3f s after its onset, at least 0.1 s", length_s);
    return false;
  }

  // The bands asked for that the rate and the length allow.
  std::vector<Band> asked;
  // The 0.1 % of slack keeps a band whose nominal midband equals a limit from being lost to
  // rounding.
  for (const Band& b : band_set(opt.bands))
    if (b.nominal >= opt.from * 0.999 && b.nominal <= opt.to * 1.001) asked.push_back(b);
  std::vector<Band> kept;
  for (const Band& b : asked) {
    std::string w;
    if (!band_fits_rate(b, wav.rate, w)) {
      out.left.push_back({b.nominal, w});
      continue;
    }
    // A band 88 Hz wide needs 10 / 88 = 0.114 s of response after the onset, so narrow low bands
    // are the first to be left out.
    const double need = 10.0 / (b.f2 - b.f1);
    if (length_s < need) {
      out.left.push_back({b.nominal, fmt("the response lasts %.3f s after its onset, the band needs %.3f s "
                                         "(10 over its bandwidth)", length_s, need)});
      continue;
    }
    kept.push_back(b);
  }
  // When bands were asked for and none kept, each has an entry in left, so front() exists. When no
  // midband lies between from and to, the run goes on with the broadband row alone.
  if (!asked.empty() && kept.empty()) {
    why = "no band can be analysed: " + fmt("%g Hz: ", out.left.front().nominal) + out.left.front().why;
    return false;
  }

  for (const Band& b : kept) {
    BandFilter f = design_band(b, wav.rate);
    // The whole response is filtered and cut at the onset only afterwards. Reversing a second time
    // restores the time order, so the broadband onset fits the filtered samples either way.
    std::vector<double> y = x;
    if (opt.reverse) std::reverse(y.begin(), y.end());
    f.run(y);
    if (opt.reverse) std::reverse(y.begin(), y.end());
    RoomRow row;
    row.band = b;
    row.decay = analyse_decay(squared_from(y, out.onset), wav.rate);
    figures(row, b.f2 - b.f1, opt.reverse);
    out.rows.push_back(std::move(row));
    // Filters and rows grow together: filters[i] made rows[i], and only the last row, the
    // broadband one, has no filter.
    out.filters.push_back(std::move(f));
  }
  RoomRow all;
  all.broadband = true;
  all.decay = analyse_decay(squared_from(x, out.onset), wav.rate);
  figures(all, 0.0, opt.reverse);
  out.rows.push_back(std::move(all));
  return true;
}
