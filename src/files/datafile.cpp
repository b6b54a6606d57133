#include "files/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/fmt.h"

namespace {

void put16(std::string& s, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  s.push_back(static_cast<char>(u & 0xff));
  s.push_back(static_cast<char>(u >> 8));
}
void put32(std::string& s, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((u >> (8 * k)) & 0xff));
}
std::int16_t get16(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
float get32(const unsigned char* p) {
  std::uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

std::string title75(const std::string& t) {
  std::string s = t.substr(0, 75);
  s.resize(75, ' ');
  return s;
}

const std::vector<float>* carried(const DataFile& df, int which) {
  return which == 0 ? &df.a : &df.b;
}

}  // namespace

int df_form(std::string_view bytes) {
  if (bytes.size() < 2) return -1;
  unsigned word = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
  return (word & 0x0100) ? 1 : 0;
}

std::string df_binary(const DataFile& df) {
  std::string s;
  const DataHeader& h = df.h;
  put16(s, h.mode);
  put16(s, h.nfft);
  put32(s, h.volt);
  put16(s, h.navg);
  put16(s, h.iclk);
  put32(s, h.tcor);
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(h.mode) : !df_has_b(h.mode)) continue;
    const std::vector<float>& v = *carried(df, w);
    for (int i = 0; i < h.nfft + 2; ++i) put32(s, i < static_cast<int>(v.size()) ? v[i] : 0.0f);
  }
  return s + title75(df.title);
}

std::string df_ascii(const DataFile& df) {
  const DataHeader& h = df.h;
  std::string s;
  s.push_back(static_cast<char>(h.mode));
  s.push_back('\x01');
  s += "\r\n";
  s += fmt_I(h.nfft, 6) + fmt_E(h.volt, 12, 5) + fmt_I(h.navg, 6) + fmt_I(h.iclk, 6) + fmt_E(h.tcor, 12, 5) + "\r\n";
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(h.mode) : !df_has_b(h.mode)) continue;
    const std::vector<float>& v = *carried(df, w);
    for (int i = 0; i < h.nfft + 2; ++i) s += fmt_E(i < static_cast<int>(v.size()) ? v[i] : 0.0f, 12, 5) + "\r\n";
  }
  return s + title75(df.title) + "\r\n";
}

DfLoad df_load(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DfLoad::cannot;
  struct stat st;
  DfLoad r = DfLoad::ok;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r = DfLoad::cannot;
  } else if (st.st_size > kDataMaxBytes) {
    r = DfLoad::too_big;
  } else {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { r = DfLoad::cannot; break; }
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      // A file that grows while it is read is no more a data file than a big one.
      if (static_cast<long>(bytes.size()) > kDataMaxBytes) { r = DfLoad::too_big; break; }
    }
  }
  ::close(fd);
  return r;
}

DfReader::DfReader(std::string_view bytes, int form) : bytes_(bytes), form_(form) {}

bool DfReader::line(std::string_view& l) {
  if (at_ >= bytes_.size()) return false;
  std::size_t end = bytes_.find('\n', at_);
  std::size_t next = end == std::string_view::npos ? bytes_.size() : end + 1;
  if (end == std::string_view::npos) end = bytes_.size();
  l = bytes_.substr(at_, end - at_);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  at_ = next;
  return true;
}

bool DfReader::mode(int& mode) {
  at_ = 0;
  if (form_ == 0) {
    if (bytes_.size() < 2) return false;
    mode = get16(reinterpret_cast<const unsigned char*>(bytes_.data()));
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
    if (bytes_.size() - at_ < 14 || at_ > bytes_.size()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    h.nfft = get16(p);
    h.volt = get32(p + 2);
    h.navg = get16(p + 6);
    h.iclk = get16(p + 8);
    h.tcor = get32(p + 10);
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
  const int n = df.h.nfft + 2;
  if (n < 2) return false;
  for (int w = 0; w < 2; ++w) {
    if (w == 0 ? !df_has_a(df.h.mode) : !df_has_b(df.h.mode)) continue;
    std::vector<float>& v = w == 0 ? df.a : df.b;
    v.assign(static_cast<std::size_t>(n), 0.0f);
    if (form_ == 0) {
      if (at_ > bytes_.size() || (bytes_.size() - at_) / 4 < static_cast<std::size_t>(n)) return false;
      const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
      for (int i = 0; i < n; ++i) v[i] = get32(p + 4 * i);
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
  if (!(h.volt >= 0.0f && h.volt <= 10.0f)) return false;
  // The longest record is one of channel A only: two such arrays do not fit
  // beside each other, and the other modes' measurements at that length
  // would run over each other's buffers.
  if (h.nfft > 8192 && h.mode != 1) return false;
  // The sample period gives dt, fmax and df: it must be above zero.
  if (h.iclk <= 0) return false;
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
    df.h.mode = static_cast<std::int16_t>(mode);
    if (mode < 1 || mode > 5) return DfStatus::mode;
    if (!rd.header(df.h)) return DfStatus::format;
    if (!header_good(df.h, nfftmax)) {
      if (form == 0) {
        // A binary header that makes no sense: perhaps the file is ascii after all.
        form = 1;
        iffmt = 1;
        continue;
      }
      return DfStatus::format;
    }
    return rd.arrays(df) ? DfStatus::ok : DfStatus::format;
  }
}
