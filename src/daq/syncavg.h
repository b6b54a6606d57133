// The arithmetic of recording a periodic record from a stream: how long the
// device settles, where the first whole period starts, and the sample-by-sample
// average of the periods that follow. No sound server here: the JACK back end
// calls it on the streams it recorded, the tests on streams they build.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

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

// The same average over the periods that start at `starts` (any order).
void sync_average_at(const float* stream, const std::vector<std::size_t>& starts, int period, double scale,
                     float* out);

// The records to average when parts of the stream are spoiled (an xrun, and
// the device settling again after it): the first navg periods of `period`
// samples, counted from period `first` (the settled start), that touch no
// spoiled interval [from, to). Their start samples; fewer than navg when
// not even `limit` periods hold enough good ones.
std::vector<std::size_t> good_periods(int first, int navg, int period, int limit,
                                      const std::vector<std::pair<double, double>>& spoiled);
