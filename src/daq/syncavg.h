// The arithmetic of recording a periodic record from a stream: how long the
// device settles, where the first whole period starts, and the sample-by-sample
// average of the periods that follow. No sound server here: the JACK back end
// calls it on the streams it recorded, the tests on streams they build.
#pragma once
#include <cstddef>

// Periods of settling before the first averaged one: at least one, and
// enough whole periods of `period` samples to cover `need` samples (the
// server's period, the round trip and any resampling filter's transient).
// Both in the same rate's samples; period may be fractional (a record
// resampled to another rate).
int settle_periods(double period, double need);

// out[i] = scale * (1/navg) * sum_j stream[offset + j*period + i], i < period:
// the synchronous average of navg whole periods starting at offset, summed
// in double so that many periods lose nothing to rounding. The caller makes
// sure the stream holds offset + navg*period samples.
void sync_average(const float* stream, std::size_t offset, int period, int navg, double scale, float* out);
