// The transfer function tyxconv takes from a file: divided by volt where the
// measurement divides by the stimulus, as stored in the ratio modes; the bins
// without stimulus energy left out of the text forms and zero in the impulse
// response, which is checked against a direct inverse DFT in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tyxconv/convert.h"

namespace {

// nfft 64, volt 2, iclk 20: bin k holds (1/k, -1/(2k)) in every array;
// bin 3 holds nothing and bin 5 what a division by an empty stimulus bin leaves.
DataFile sample(int mode) {
  DataFile df;
  df.h = {static_cast<std::int16_t>(mode), 64, 2.0f, 1, 20, 0.0f};
  for (auto* v : {&df.a, &df.b}) {
    v->assign(66, 0.0f);
    for (int k = 1; k <= 32; ++k) {
      (*v)[2 * k] = 1.0f / k;
      (*v)[2 * k + 1] = k == 32 ? 0.0f : -0.5f / k;
    }
    (*v)[6] = (*v)[7] = 0.0f;
    (*v)[10] = 3.0e23f;
  }
  df.title = "sample";
  return df;
}

TEST(TransferFunction, DivisionEmptyBinsAndTheImpulse) {
  const struct {
    int mode;
    double scale;  // H = scale * stored
    char first;    // the channel FRD takes by default
  } cases[] = {{1, 0.5, 'A'}, {2, 0.5, 'B'}, {3, 0.5, 'A'}, {4, 1.0, 'A'}, {5, 1.0, 'A'}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.mode);
    Conversion c = conv_from(sample(t.mode), "sample");
    EXPECT_NEAR(c.fbin, 50000.0 / 64, 1e-9);
    EXPECT_EQ(c.rate, 50000);
    ASSERT_EQ(c.ch.size(), t.mode == 3 ? 2u : 1u);
    EXPECT_EQ(c.ch[0].name, t.first);

    std::istringstream frd(conv_frd(c, c.ch[0]));
    std::string l;
    std::vector<int> bins;
    while (std::getline(frd, l)) {
      if (l[0] == '*') continue;
      double f, db, deg;
      ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf", &f, &db, &deg), 3) << l;
      int k = static_cast<int>(std::lround(f / c.fbin));
      bins.push_back(k);
      double re = t.scale / k, im = -t.scale * 0.5 / k;
      EXPECT_NEAR(db, 20 * std::log10(std::hypot(re, im)), 1e-4) << k;
      EXPECT_NEAR(deg, std::atan2(im, re) * 180 / M_PI, 1e-4) << k;
    }
    // Bins 1..31 without 3 and 5; Nyquist (32) is not a line of the form.
    std::vector<int> want;
    for (int k = 1; k < 32; ++k)
      if (k != 3 && k != 5) want.push_back(k);
    EXPECT_EQ(bins, want);

    // x_j = (1/n) sum over all bins of H_k e^(2 pi i jk/n), the empty bins as 0.
    std::string wav = conv_wav(c, {&c.ch[0]});
    ASSERT_EQ(wav.size(), 58u + 64 * 4);
    double worst = 0;
    for (int j = 0; j < 64; ++j) {
      double x = 0;
      for (int k = 1; k <= 32; ++k) {
        if (k == 3 || k == 5) continue;
        double re = t.scale / k, im = k == 32 ? 0 : -t.scale * 0.5 / k;
        double w = 2 * M_PI * j * k / 64;
        x += (k == 32 ? 1 : 2) * (re * std::cos(w) - im * std::sin(w));
      }
      x /= 64;
      float v;
      std::memcpy(&v, wav.data() + 58 + 4 * j, 4);
      worst = std::max(worst, std::fabs(v - x));
    }
    EXPECT_LT(worst, 1e-6);
  }
}

}  // namespace
