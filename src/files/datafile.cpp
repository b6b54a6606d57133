/*
 * Turns a measurement record into the bytes of a data file, binary or ascii, and back again. The
 * writers walk the header, the arrays its mode carries and the 75-column label in one fixed order,
 * and the reader takes them back in that same order. Its stages share one read position, so they
 * must run as mode, header, arrays. The top-level read picks the form, checks the header values
 * before any array is sized from them, and may start over in ascii form.
 */
#include "files/datafile.h"

#include <cmath>

#include "common/fmt.h"
#include "common/le_bytes.h"
#include "common/lines.h"
#include "pc/read_file.h"
#include "state/sampling.h"

namespace {

std::string title75(const std::string& t) {
  std::string s = t.substr(0, 75);
  s.resize(75, ' ');
  return s;
}

const std::vector<float>* carried(const DataFile& df, int which) {
  return which == 0 ? &df.a : &df.b;
}

}  // namespace

// The mode is the low byte of the word, so a binary mode of 1 to 5 leaves the bit clear (01 00
// gives 0x0001), while the ascii pair 01 01 gives 0x0101 and sets it.
int df_form(std::string_view bytes) {
  if (bytes.size() < 2) return -1;
  return (get_u16(bytes, 0) & 0x0100) ? 1 : 0;
}

std::string df_binary(const DataFile& df) {
  std::string s;
  const DataHeader& h = df.h;
  put_i16(s, h.mode);
  put_i16(s, h.nfft);
  put_f32(s, h.volt);
  put_i16(s, h.navg);
  put_i16(s, h.iclk);
  put_f32(s, h.tcor);
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(h.mode) : !df_has_b(h.mode)) continue;
    const std::vector<float>& v = *carried(df, w);
    // Exactly nfft + 2 values go out whatever the vector's size: a short one is filled up with
    // zeros, a long one cut. The reader counts on that number to find the label.
    for (int i = 0; i < h.nfft + 2; ++i) put_f32(s, i < static_cast<int>(v.size()) ? v[i] : 0.0f);
  }
  return s + title75(df.title);
}

std::string df_ascii(const DataFile& df) {
  const DataHeader& h = df.h;
  std::string s;
  // The mode goes out as a raw byte, not as a digit; the reader takes it back from the first
  // character.
  s.push_back(static_cast<char>(h.mode));
  s.push_back('\x01');
  s += "\r\n";
  // These widths fix the columns the header stage cuts: 1-6, 7-18, 19-24, 25-30, 31-42.
  s += fmt_I(h.nfft, 6) + fmt_E(h.volt, 12, 5) + fmt_I(h.navg, 6) + fmt_I(h.iclk, 6) + fmt_E(h.tcor, 12, 5) + "\r\n";
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(h.mode) : !df_has_b(h.mode)) continue;
    const std::vector<float>& v = *carried(df, w);
    for (int i = 0; i < h.nfft + 2; ++i) s += fmt_E(i < static_cast<int>(v.size()) ? v[i] : 0.0f, 12, 5) + "\r\n";
  }
  return s + title75(df.title) + "\r\n";
}

DfLoad df_load(const std::string& path, std::string& bytes) {
  pc::FileRead f = pc::read_regular_file(path, static_cast<std::size_t>(kDataMaxBytes));
  // Cleared before the outcome is looked at, so a failed load leaves no old contents behind.
  bytes.clear();
  switch (f.fault) {
    case pc::ReadFault::none: bytes = std::move(f.bytes); return DfLoad::ok;
    case pc::ReadFault::too_large: return DfLoad::too_big;
    default: return DfLoad::cannot;
  }
}

DfReader::DfReader(std::string_view bytes, int form) : bytes_(bytes), form_(form) {}

bool DfReader::line(std::string_view& l) {
  TextLine tl;
  if (!next_line(bytes_, at_, tl)) return false;
  l = tl.text;
  return true;
}

bool DfReader::mode(int& mode) {
  at_ = 0;
  if (form_ == 0) {
    if (bytes_.size() < 2) return false;
    mode = get_i16(bytes_, 0);
    at_ = 2;
    return true;
  }
  std::string_view l;
  if (!line(l)) return false;
  // A short first line is read as if padded with blanks.
  mode = l.empty() ? ' ' : static_cast<unsigned char>(l[0]);
  return true;
}

bool DfReader::header(DataHeader& h) {
  if (form_ == 0) {
    // The subtraction is unsigned and would wrap to a huge count if the position were past the
    // end; the second test catches that case.
    if (bytes_.size() - at_ < 14 || at_ > bytes_.size()) return false;
    h.nfft = get_i16(bytes_, at_);
    h.volt = get_f32(bytes_, at_ + 2);
    h.navg = get_i16(bytes_, at_ + 6);
    h.iclk = get_i16(bytes_, at_ + 8);
    h.tcor = get_f32(bytes_, at_ + 10);
    at_ += 14;
    return true;
  }
  std::string_view l;
  if (!line(l)) return false;
  auto nfft = fmt_read_int(fmt_field(l, 1, 6));
  auto volt = fmt_read_real(fmt_field(l, 7, 18));
  auto navg = fmt_read_int(fmt_field(l, 19, 24));
  auto iclk = fmt_read_int(fmt_field(l, 25, 30));
  auto tcor = fmt_read_real(fmt_field(l, 31, 42));
  if (!nfft || !volt || !navg || !iclk || !tcor) return false;
  h.nfft = *nfft;
  h.volt = *volt;
  h.navg = *navg;
  h.iclk = *iclk;
  h.tcor = *tcor;
  return true;
}

bool DfReader::arrays(DataFile& df) {
  // The sum is made in int, so the largest 16-bit nfft cannot overflow it; a negative nfft is
  // turned away before the size conversion.
  const int n = df.h.nfft + 2;
  if (n < 2) return false;
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(df.h.mode) : !df_has_b(df.h.mode)) continue;
    std::vector<float>& v = w == 0 ? df.a : df.b;
    v.assign(static_cast<std::size_t>(n), 0.0f);
    if (form_ == 0) {
      // Values left are counted by division: for nfft = 64, 66 floats or 264 bytes must remain.
      if (at_ > bytes_.size() || (bytes_.size() - at_) / 4 < static_cast<std::size_t>(n)) return false;
      for (int i = 0; i < n; ++i) v[i] = get_f32(bytes_, at_ + 4 * static_cast<std::size_t>(i));
      at_ += 4 * static_cast<std::size_t>(n);
    } else {
      for (int i = 0; i < n; ++i) {
        std::string_view l;
        if (!line(l)) return false;
        auto x = fmt_read_real(fmt_field(l, 1, 12));
        if (!x) return false;
        v[i] = *x;
      }
    }
    // A value that is not a number would reach the plot and the transforms.
    for (float x : v)
      if (!std::isfinite(x)) return false;
  }
  if (form_ == 0) {
    if (at_ > bytes_.size() || bytes_.size() - at_ < 75) return false;
    df.title.assign(bytes_.data() + at_, 75);
    at_ += 75;
  } else {
    std::string_view l;
    if (!line(l)) return false;
    df.title = std::string(l.substr(0, 75));
    df.title.resize(75, ' ');
  }
  return true;
}

namespace {

bool header_good(const DataHeader& h, int nfftmax) {
  bool pow2 = false;
  for (int n = 64; n <= nfftmax; n *= 2)
    if (h.nfft == n) pow2 = true;
  if (!pow2) return false;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!(h.volt >= 0.0f && h.volt <= 10.0f)) return false;
  if (!length_allowed(h.nfft, h.admode())) return false;
  // The sample period gives dt, fmax and df: it must be above zero, and no
  // measurement is made at a period max_frQ does not set.
  if (h.iclk <= 0) return false;
  if (h.iclk < kClockShortest || h.iclk > kClockLongest) return false;
  // Num_avgs takes no count below one.
  if (h.navg < 1) return false;
  return true;
}

}  // namespace

DfStatus df_read(std::string_view bytes, int nfftmax, DataFile& df, int& iffmt) {
  int form = df_form(bytes);
  if (form < 0) return DfStatus::format;
  iffmt = form;
  for (;;) {
    DfReader rd(bytes, form);
    int mode = 0;
    if (!rd.mode(mode)) return DfStatus::format;
    // Stored before the check, so the caller can name the bad mode.
    df.h.mode = static_cast<std::int16_t>(mode);
    if (!is_admode(mode)) return DfStatus::mode;
    if (!rd.header(df.h)) return DfStatus::format;
    if (!header_good(df.h, nfftmax)) {
      if (form == 0) {
        // A binary header that makes no sense: perhaps the file is ascii after all.
        form = 1;
        // Runs at most once, since form is now 1 and a second bad header returns.
        iffmt = 1;
        continue;
      }
      return DfStatus::format;
    }
    return rd.arrays(df) ? DfStatus::ok : DfStatus::format;
  }
}
