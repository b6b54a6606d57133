// The device model: a device under test with a known transfer function,
// nonlinearity, noise and load, so that every measurement has an answer
// worked out on paper.
//
// A description (TYRAX_DUT) is a list of items name=v1,v2,... separated by
// ';', applied as poly, then the linear items in the order written, then
// noise:
//   gain=g                 H = g
//   delay=ms               H = e^(-i 2 pi f tau), tau = ms/1000
//   lp=f0,Q                H = 1/(1 - x^2 + i x/Q), x = f/f0
//   hp=f0,Q                H = -x^2/(1 - x^2 + i x/Q)
//   peak=f0,Q,dB           (s^2 + s (A/Q) w0 + w0^2)/(s^2 + s w0/(A Q) + w0^2), A = 10^(dB/40)
//   echo=ms,g              H = 1 + g e^(-i 2 pi f tau), tau = ms/1000: a reflection
//   poly=a2,a3             y = x + a2 x^2 + a3 x^3 on the input volts, before the linear items
//   noise=v                white Gaussian noise, v volts RMS, on every input sample
//   noiseab=va,vb          more of it, va volts RMS on channel A and vb on B
//   seed=n                 the noise generator's seed (default 1)
//   zload=Re,Le,fs,Qms,Qes a loudspeaker-like load (ohms, mH, Hz) behind
//   rseries=R              a series resistor (ohms, default 1000)
//   room=T[,seed]          a room: exponentially decaying noise, its energy
//                          falling 60 dB in T s, with noise of its own seed
//                          (default 1); room=T125,T250,T500,T1k,T2k,T4k[,seed]
//                          one T per octave midband, crossfaded between them
//   zlossy=K,n             adds K (i w)^n ohms to the load: a lossy voice coil
//   zl2r2=L2,R2            adds L2 (mH) in parallel with R2 (ohms) to the load
//   piston=a               a rigid circular piston of radius a mm in an
//                          infinite baffle, heard in its far field: the
//                          linear items times 2 J1(x)/x, x = k a sin(theta),
//                          k = 2 pi f/343 m/s; behind the baffle
//                          (theta > 90 degrees) 1e-5 (-100 dB re on axis)
//   angle=hD | vD          where the piston is heard from: D degrees
//                          (-180 .. 180) on the horizontal or vertical orbit,
//                          negative vertical angles below the axis (default
//                          on axis; only with piston)
// Without a load channel A is the device's output and channel B the stimulus
// itself; with one, A is the generator voltage and B = A Z/(R + Z).
#pragma once
#include <complex>
#include <memory>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "daq/backend.h"

struct Dut {
  enum Kind { kGain, kDelay, kLowpass, kHighpass, kPeak, kEcho };
  struct Stage {
    Kind kind;
    double p1 = 0, p2 = 0, p3 = 0;  // g | ms | f0, Q | f0, Q | f0, Q, dB | ms, g
  };
  std::string text;            // the description as given
  double a2 = 0, a3 = 0;       // poly
  std::vector<Stage> linear;   // in the order written
  bool load = false;           // zload given
  double re = 0, le = 0, fs = 0, qms = 0, qes = 0;  // ohms, mH, Hz, -, -
  double rseries = 1000;       // ohms
  double zk = 0, zn = 0;       // zlossy: K (ohms s^n), n; K 0 when not given
  double l2 = 0, r2 = 0;       // zl2r2: mH, ohms; L2 0 when not given
  double noise = 0;            // volts RMS
  double noise_a = 0, noise_b = 0;  // noiseab: volts RMS on A and on B, beside noise
  std::uint64_t seed = 1;
  std::vector<double> room;    // T (s) of room=: one, or one per octave 125 Hz .. 4 kHz
  std::uint64_t room_seed = 1;
  double piston_mm = 0;        // piston=: its radius; 0 when not given
  char orbit = 'h';            // angle=: 'h' or 'v'
  double angle_deg = 0;        // angle=: degrees, -180 .. 180

  // The linear items' product at f Hz (with the piston's pattern).
  std::complex<double> h(double f) const;
  // The piston's pattern at f Hz at its angle: 2 J1(x)/x, 1 without a piston.
  double piston(double f) const;
  // The load's impedance at f Hz (Re at DC, where the motional branch is open).
  std::complex<double> z(double f) const;
  // B/A: the load's share of the generator voltage, Z/(R + Z).
  std::complex<double> divider(double f) const;
  // A gain alone is the same at every frequency: it is applied to the samples.
  bool flat() const;
};

// Parses a description into dut. A fault (unknown item, a value missing,
// extra or not a number, Q, f0, fs or a resistance <= 0, an item given twice,
// a peak beyond +-6000 dB, an output at 10 V in beyond 1e30 V or, nonzero,
// under a float's least, a response that is not finite) returns false with a
// message that names TYRAX_DUT and the item.
bool parse_dut(const std::string& text, Dut& dut, std::string& err);

class DeviceModel : public AcqBackend {
 public:
  explicit DeviceModel(Dut dut);
  const Dut& dut() const { return dut_; }

  void start(std::int16_t& ierr) override;
  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override;
  // One take at rate Hz: the record of n samples is one period of the grid
  // of rate/n Hz, as play_record's is of 1e6/(n iclk) Hz.
  void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                        std::int16_t& ierr) override;
  std::string once_error() override;
  // The stream: the linear items (and a load) as one FIR per channel made
  // from their exact response, applied block by block (overlap-save); poly
  // and the noise sample by sample; a delay's whole samples as a delay line.
  // Both inputs lie behind the output by stream_latency() samples. room=
  // is not streamed.
  bool stream_open(double rate) override;
  bool stream(const float* out, float* xa, float* xb, int n, StreamState& st) override;
  void stream_close() override;
  std::string stream_error() override { return error_; }
  long stream_latency() const;

 private:
  struct Stream;
  std::shared_ptr<Stream> stream_;
  double gauss();
  void through_device(int navg, double df, float* xa, float* xb);
  // The room's response on the grid of n bins of df Hz (bins 0 .. n/2),
  // made once for each grid.
  const std::vector<std::complex<double>>& room_spectrum(std::size_t n, double df);

  Dut dut_;
  std::mt19937_64 rng_;
  bool spare_ok_ = false;
  double spare_ = 0;
  std::vector<std::complex<double>> a_, b_, w_;  // work records and twiddles
  std::string error_;                            // why the last single take failed
  std::vector<std::complex<double>> room_;       // room_spectrum's, for room_n_ and room_df_
  std::size_t room_n_ = 0;
  double room_df_ = 0;
};
