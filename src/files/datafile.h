// The measurement data file in its two forms, binary and ascii, as bytes:
// what the save writes and what the read and the normalization take back.
// No screen and no program state here, so that every byte can be tested.
//
// Binary: iadflag, nfft (int16), volt (float), navg, iclk (int16), tcor
// (float), the k arrays of nfft + 2 floats, the 75 characters of the label;
// little-endian, no padding: 91 + 4 k (nfft + 2) bytes.
// Ascii (CR LF lines): the bytes iadflag and 1; nfft I6, volt E12.5, navg I6,
// iclk I6, tcor E12.5; one E12.5 value per line; the label.
// The two forms are told apart by the first two bytes as a little-endian
// word masked with 0x0100 (the byte 1 of the ascii first line).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/modes.h"

struct DataHeader {
  std::int16_t mode = 1;  // iadflag, an AdMode 1..5
  std::int16_t nfft = 0;
  float volt = 0;
  std::int16_t navg = 1;  // a measurement takes at least one record
  std::int16_t iclk = 0;
  float tcor = 0;

  AdMode admode() const { return static_cast<AdMode>(mode); }
  void set_admode(AdMode m) { mode = static_cast<std::int16_t>(m); }
};

// The arrays a file of a/d mode carries: xa unless mode 2, xb in modes 2 and 3.
inline bool df_has_a(int mode) { return has_a(static_cast<AdMode>(mode)); }
inline bool df_has_b(int mode) { return has_b(static_cast<AdMode>(mode)); }

struct DataFile {
  DataHeader h;
  std::vector<float> a, b;  // xa, xb packed spectra of nfft + 2 values (only those carried)
  std::string title;        // 75 characters
};

std::string df_binary(const DataFile& df);
std::string df_ascii(const DataFile& df);

// The sample periods (µs) max_frQ sets: 25 kHz down to 1 kHz.
constexpr int kClockShortest = 20, kClockLongest = 500;

// No file of the program is near this: a larger one is not a data file.
constexpr long kDataMaxBytes = 1L << 20;

enum class DfLoad { ok, cannot, too_big };
// The whole file, without blocking on a FIFO: cannot when it is not a regular
// file that can be opened and read.
DfLoad df_load(const std::string& path, std::string& bytes);

// Reading. The stages are those of the readers, so that each can say where a
// file failed; every one is bounded by the bytes it is given.
enum class DfStatus { ok, format, mode };

// The form marker: 0 binary, 1 ascii, -1 fewer than two bytes.
int df_form(std::string_view bytes);

// A file taken in one form, stage by stage.
class DfReader {
 public:
  DfReader(std::string_view bytes, int form);
  bool mode(int& mode);               // false: unreadable
  bool header(DataHeader& h);         // false: unreadable (no check of the values)
  bool arrays(DataFile& df);          // the arrays of df.h.mode and nfft, then the label
 private:
  bool line(std::string_view& l);     // the next ascii line without its CR LF
  std::string_view bytes_;
  int form_;
  std::size_t at_ = 0;
};

// The read command's reader: form, mode, header and its check, with the retry
// in ascii form of a binary file whose header fails; iffmt is the form the
// file was finally taken in. mode: the mode is outside 1..5 (df.h.mode holds
// it). format: anything else wrong, including a file of 16384 points in any
// mode but channel A (a stereo one's two arrays do not fit the buffers), a
// clock period outside kClockShortest..kClockLongest, a count of averages
// below one and values that are not finite.
DfStatus df_read(std::string_view bytes, int nfftmax, DataFile& df, int& iffmt);
