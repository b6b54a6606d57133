// The arithmetic of recording a periodic record from a stream: how long the
// device settles, where the first whole period starts, and the sample-by-sample
// average of the periods that follow. No sound server here: the JACK back end
// calls it on the streams it recorded, the tests on streams they build.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// Where the first averaged period starts, in the stream's samples at the
// program's clock, for records of n samples: after `need` samples of
// settling at the server's rate (the resampling filter's reach, and for a
// device a server period and the round trip), `ratio` program samples to
// one of the server's, and then `least` records more (a device's own
// memory, up to a record long). Not rounded up to whole records: the stream
// is started at the phase that puts a record's start there.
std::size_t settle_start(int n, double ratio, double need, int least);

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
// samples, from `offset` (the settled start) on, that touch no spoiled
// interval [from, to). Their start samples; fewer than navg when not even
// `limit` periods from the offset hold enough good ones.
std::vector<std::size_t> good_periods(std::size_t offset, int navg, int period, int limit,
                                      const std::vector<std::pair<double, double>>& spoiled);
