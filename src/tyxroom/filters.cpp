// The band filters (see filters.h). A Butterworth band-pass of order 2N has
// its relative attenuation 10 lg(1 + x^(2N)) with x = (W - 1/W)/(Ge - 1/Ge),
// W the frequency over the midband and Ge the edge ratio: with N = 3 it lies
// inside the class-1 limits of both octave and third-octave filters with a
// decibel or more to spare at every breakpoint, and the bilinear map only
// steepens the upper skirt (tests/tyxroom/filters_test.cpp holds the mask).
#include "tyxroom/filters.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using cplx = std::complex<double>;

const double kOctaveNominal[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
const double kThirdNominal[] = {25,   31.5, 40,   50,   63,   80,   100,  125,  160,   200,
                                250,  315,  400,  500,  630,  800,  1000, 1250, 1600,  2000,
                                2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

}  // namespace

std::vector<Band> band_set(int b) {
  const double g = std::pow(10.0, 0.3);
  std::vector<Band> out;
  const double* nom = b == 1 ? kOctaveNominal : kThirdNominal;
  const int count = b == 1 ? 10 : 30;
  const int first = b == 1 ? -5 : -16;  // x of the lowest band
  for (int i = 0; i < count; ++i) {
    Band band;
    band.nominal = nom[i];
    band.fm = 1000.0 * std::pow(g, static_cast<double>(first + i) / b);
    band.f1 = band.fm * std::pow(g, -0.5 / b);
    band.f2 = band.fm * std::pow(g, 0.5 / b);
    out.push_back(band);
  }
  return out;
}

BandFilter design_band_order(const Band& band, double fs, int order) {
  BandFilter f;
  f.band = band;
  f.fs = fs;
  f.order = order;
  // Prewarped edges on the analogue axis of the map s = (z - 1)/(z + 1).
  const double w1 = std::tan(std::numbers::pi * band.f1 / fs), w2 = std::tan(std::numbers::pi * band.f2 / fs);
  const double w0sq = w1 * w2, bw = w2 - w1;
  // Each low-pass pole p gives the band-pass poles s^2 - p bw s + w0^2 = 0;
  // of the 2N poles in z (none real: a band narrower than two octaves) one of
  // each conjugate pair makes a section with a zero at z = 1 and at z = -1.
  for (int k = 1; k <= order; ++k) {
    cplx p = std::polar(1.0, std::numbers::pi * (2.0 * k + order - 1) / (2.0 * order));
    cplx disc = std::sqrt(p * p * bw * bw - 4.0 * w0sq);
    for (cplx s : {(p * bw + disc) / 2.0, (p * bw - disc) / 2.0}) {
      cplx z = (1.0 + s) / (1.0 - s);
      if (z.imag() <= 0) continue;
      f.sections.push_back({1.0, 0.0, -1.0, -2.0 * z.real(), std::norm(z)});
    }
  }
  // Unit gain at the midband, shared evenly by the sections.
  double g = std::abs(f.response(band.fm));
  double each = std::pow(g, -1.0 / static_cast<double>(f.sections.size()));
  for (Biquad& q : f.sections) q.b0 *= each, q.b1 *= each, q.b2 *= each;
  return f;
}

BandFilter design_band(const Band& band, double fs) {
  // The skirt is compared at the breakpoints the standard places at G, G^2,
  // G^3 and G^4 octaves' worth of the band's own width from the midband.
  const double g = std::pow(10.0, 0.3), ge = std::sqrt(band.f2 / band.f1);
  auto analogue = [&](double w) {
    double x = (w - 1.0 / w) / (ge - 1.0 / ge);
    return 10.0 * std::log10(1.0 + std::pow(x * x, kLeastOrder));
  };
  BandFilter f;
  for (int n = kLeastOrder; n <= kMostOrder; ++n) {
    f = design_band_order(band, fs, n);
    bool steep = true;
    for (int k = 1; k <= 4 && steep; ++k) {
      const double w = 1.0 + (ge - 1.0) / (std::sqrt(g) - 1.0) * (std::pow(g, k) - 1.0);
      for (double ww : {w, 1.0 / w}) {
        if (band.fm * ww >= 0.5 * fs) continue;
        if (-20.0 * std::log10(std::abs(f.response(band.fm * ww))) < 0.98 * analogue(ww)) steep = false;
      }
    }
    if (steep) break;
  }
  return f;
}

cplx BandFilter::response(double freq) const {
  cplx z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / fs), z2 = z1 * z1;
  cplx h = 1.0;
  for (const Biquad& q : sections) h *= (q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2);
  return h;
}

void BandFilter::run(std::vector<double>& x) const {
  // Every section at each sample, so that the processor works on several
  // sections' chains at once (each one alone is a chain of dependent
  // multiplies and adds from sample to sample).
  double s1[kMostOrder] = {}, s2[kMostOrder] = {};
  const std::size_t m = sections.size();
  for (double& v : x) {
    double in = v;
    for (std::size_t k = 0; k < m; ++k) {
      const Biquad& q = sections[k];
      const double out = q.b0 * in + s1[k];
      s1[k] = q.b1 * in - q.a1 * out + s2[k];
      s2[k] = q.b2 * in - q.a2 * out;
      in = out;
    }
    v = in;
  }
}

bool band_fits_rate(const Band& band, double fs, std::string& why) {
  // The upper edge must lie below the Nyquist frequency by a margin: there
  // the map crowds the upper half of the band and the passband tilts.
  const double most = 0.45 * fs;
  if (band.f2 < most) return true;
  char s[160];
  std::snprintf(s, sizeof s, "its upper edge %.0f Hz is above %.0f Hz, 0.45 of the rate", band.f2, most);
  why = s;
  return false;
}
