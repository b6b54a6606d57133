// The engine on a back end's stream, in the test's own process: what the
// program does, without its output, so that many runs stay quick.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "daq/model.h"
#include "tyxlive/engine.h"
#include "tyxlive/generator.h"

namespace live_test {

// The stimulus: the generator's, or the test's own samples (source(out, n)).
using Source = std::function<void(float*, int)>;

// seconds of the stream of be through an engine of c; the last frame.
inline LiveFrame stream(AcqBackend& be, const LiveConfig& c, const Source& source, double seconds,
                        std::vector<LiveFrame>* all = nullptr) {
  LiveEngine e(c);
  EXPECT_TRUE(be.stream_open(c.rate)) << be.stream_error();
  const int block = 480;
  std::vector<float> out(block), a(block), b(block);
  AcqBackend::StreamState st;
  LiveFrame last;
  for (long long done = 0; done < static_cast<long long>(seconds * c.rate); done += block) {
    source(out.data(), block);
    EXPECT_TRUE(be.stream(out.data(), a.data(), b.data(), block, st));
    for (LiveFrame& f : e.feed(a.data(), b.data(), block, st.spoiled, st.xruns)) {
      if (all) all->push_back(f);
      last = std::move(f);
    }
  }
  be.stream_close();
  return last;
}

inline Source generator(GenConfig g) {
  auto gen = std::make_shared<Generator>(g);
  return [gen](float* out, int n) { gen->fill(out, n); };
}

inline DeviceModel model(const std::string& text) {
  Dut d;
  std::string err;
  EXPECT_TRUE(parse_dut(text, d, err)) << err;
  return DeviceModel(d);
}

// lp=f0,Q as on paper.
inline std::complex<double> lowpass(double f, double f0, double q) {
  const double x = f / f0;
  return 1.0 / std::complex<double>(1.0 - x * x, x / q);
}

}  // namespace live_test
