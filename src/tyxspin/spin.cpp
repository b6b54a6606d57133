// The set of responses and its curves (see spin.h).
#include "tyxspin/spin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "pc/read_file.h"

namespace {

// 64 MiB for each file, a limit on what is read into memory before parsing starts.
constexpr std::size_t kFrdMostBytes = 64u << 20;
// The message in parse_frd spells this number out and has to change with it.
constexpr std::size_t kFrdMostPoints = 1000000;
// Neighbouring points are a factor of 2^(1/96), about 1.0072, apart. Used only when the files do
// not share their frequencies.
constexpr int kLogGridPerOctave = 96;
// A level's pressure squared, 10^(dB/10), and the sums of 70 of them stay
// normal doubles within this.
constexpr double kMostDb = 3000;
// A response given on both orbits (0 or 180 degrees) agrees when its two
// files differ by no more than this anywhere.
constexpr double kAgreeDb = 0.05;

// The sound-power weights of the 19 polar angles 0 .. 180 degrees, each the
// share of the sphere a point of the two orbits at that angle stands for.
constexpr double kPowerWeights[10] = {0.000604486, 0.004730189, 0.008955027, 0.012387354, 0.014989611,
                                      0.016868154, 0.018165962, 0.019006744, 0.019477787, 0.019629373};

// Removing \r as well lets files with Windows line ends parse. A text of blanks alone gives an
// empty string.
std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// NAME_H<deg>.frd: the name, the orbit (0 h, 1 v) and the degrees; false for a file of another name.
bool split_name(const std::string& file, std::string& name, int& orbit, std::string& deg) {
  // Guards the subtraction below, which would wrap round for a name shorter than the extension.
  if (file.size() < 4) return false;
  std::string ext = file.substr(file.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext != ".frd") return false;
  std::string stem = file.substr(0, file.size() - 4);
  // The last underscore counts, so a name may contain others: my_box_H30.frd splits into my_box, H
  // and 30.
  std::size_t u = stem.rfind('_');
  if (u == std::string::npos || u + 2 > stem.size()) return false;
  char o = stem[u + 1];
  if (o != 'H' && o != 'V' && o != 'h' && o != 'v') return false;
  deg = stem.substr(u + 2);
  if (deg.empty()) return false;
  // Only the form is checked here, digits after an optional sign; the range and the step of 10 are
  // left to read_spin_set, which can then report a wrong angle instead of ignoring the file. A
  // sign alone gets through this loop and is caught after it.
  for (std::size_t i = (deg[0] == '-' || deg[0] == '+') ? 1 : 0; i < deg.size(); ++i)
    if (deg[i] < '0' || deg[i] > '9') return false;
  if (deg == "-" || deg == "+") return false;
  name = stem.substr(0, u);
  orbit = (o == 'H' || o == 'h') ? 0 : 1;
  return true;
}

// dB of r at f, linear in log frequency between its points (f within r's range).
double at_log(const Frd& r, double f) {
  // Finds the first point not below f. Outside the points the end value is held, not extrapolated.
  auto it = std::lower_bound(r.f.begin(), r.f.end(), f);
  if (it == r.f.begin()) return r.db.front();
  if (it == r.f.end()) return r.db.back();
  std::size_t k = static_cast<std::size_t>(it - r.f.begin());
  if (r.f[k] == f) return r.db[k];
  // With 80 dB at 100 Hz and 86 dB at 400 Hz, f = 200 gives t = ln 2 / ln 4 = 0.5 and so 83 dB.
  double t = std::log(f / r.f[k - 1]) / std::log(r.f[k] / r.f[k - 1]);
  return r.db[k - 1] + t * (r.db[k] - r.db[k - 1]);
}

// 1/n-octave smoothing: each point the power average of the points within
// f 2^(-1/2n) .. f 2^(1/2n).
std::vector<double> smoothed(const std::vector<double>& f, const std::vector<double>& db, int n) {
  std::vector<double> out(db.size());
  // Half the window as a ratio. For n = 3 it is 2^(1/6) = 1.122, so the point at 1000 Hz averages
  // about 891 .. 1122 Hz.
  const double h = std::pow(2.0, 0.5 / n);
  // The window is lo up to but not including hi. Both ends only move forward, which relies on
  // rising frequencies. Near the ends of the grid the window is cut short on one side.
  std::size_t lo = 0, hi = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    while (hi < f.size() && f[hi] <= f[i] * h * (1 + 1e-12)) ++hi;
    while (f[lo] < f[i] / h * (1 - 1e-12)) ++lo;
    double s = 0;
    for (std::size_t k = lo; k < hi; ++k) s += std::pow(10.0, db[k] / 10.0);
    // The point itself is always inside its window, so the count is at least 1. The mean is taken
    // of power, not of dB: 80 and 90 dB give 87.4, not 85.
    out[i] = 10.0 * std::log10(s / static_cast<double>(hi - lo));
  }
  return out;
}

// Needs p2 above 0. The limit of 3000 dB on input levels ensures it, as 10^-300 is still a normal
// double.
double db_of(double p2) { return 10.0 * std::log10(p2); }

}  // namespace

// Reads line by line and stops at the first bad one with its number in why. The result is emptied
// first, and after a failure it may hold the points read so far, so it is to be used only on true.
bool parse_frd(std::string_view bytes, Frd& out, std::string& why) {
  out = Frd{};
  std::size_t at = 0;
  int line = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // A last line without a line break is read like the others.
    if (end == std::string_view::npos) end = bytes.size();
    std::string s = trim(bytes.substr(at, end - at));
    at = end + 1;
    // Counted before comments and blank lines are skipped, so the number in a message matches the
    // one an editor shows.
    ++line;
    if (s.empty() || s[0] == '*' || s[0] == '#' || s[0] == '"') continue;
    // Commas and tabs become blanks and runs of blanks count as one separator, so "100,80" and
    // "100   80" read alike.
    for (char& c : s)
      if (c == ',' || c == '\t') c = ' ';
    std::vector<double> v;
    std::size_t p = 0;
    while (p < s.size()) {
      std::size_t q = s.find_first_not_of(' ', p);
      if (q == std::string::npos) break;
      std::size_t r = s.find(' ', q);
      if (r == std::string::npos) r = s.size();
      std::string num = s.substr(q, r - q);
      p = r;
      char* e = nullptr;
      errno = 0;
      double x = std::strtod(num.c_str(), &e);
      // errno was cleared just before, so ERANGE here belongs to this number and refuses one too
      // large or too small for a double.
      if (*e != '\0' || !std::isfinite(x) || errno == ERANGE) {
        why = "line " + std::to_string(line) + ": \"" + num + "\" is not a number";
        return false;
      }
      v.push_back(x);
    }
    // A third value has to be a number but is then dropped, because the curves are built from
    // levels alone.
    if (v.size() < 2 || v.size() > 3) {
      why = "line " + std::to_string(line) + ": wants Hz dB [degrees]";
      return false;
    }
    if (!(v[0] > 0)) {
      why = "line " + std::to_string(line) + ": the frequency must be above 0 Hz";
      return false;
    }
    if (std::fabs(v[1]) > kMostDb) {
      why = "line " + std::to_string(line) + ": the level is beyond +-3000 dB";
      return false;
    }
    // Strictly rising, since the lookups are binary searches and the interpolation divides by the
    // logarithm of the ratio of two neighbours, which is 0 for equal ones.
    if (!out.f.empty() && !(v[0] > out.f.back())) {
      why = "line " + std::to_string(line) + ": the frequencies must rise";
      return false;
    }
    if (out.f.size() >= kFrdMostPoints) {
      why = "more than 1000000 points";
      return false;
    }
    out.f.push_back(v[0]);
    out.db.push_back(v[1]);
  }
  if (out.f.empty()) {
    why = "no points (not an FRD file)";
    return false;
  }
  return true;
}

// Folds the angle by symmetry into 0 .. 90, the range of the table: -150 becomes 150, then 30, and
// takes entry 3. Angles are expected in steps of 10; others fall to the entry below.
double sound_power_weight(int deg) {
  int a = std::abs(deg) % 360;
  if (a > 180) a = 360 - a;
  if (a > 90) a = 180 - a;
  return kPowerWeights[a / 10];
}

// Collects the files by angle, checks that the set is complete, brings the responses to one grid
// and stores them as pressure squared. The set is assigned only after the last check, so a failed
// call leaves the caller's as it was.
bool read_spin_set(const std::string& dir, const SpinOptions& o, SpinSet& set, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    why = dir + ": not a folder";
    return false;
  }
  // The path is kept beside the response for the messages and to tell a copied entry from a second
  // file further down.
  struct Entry {
    std::string path;
    Frd r;
  };
  std::map<int, Entry> got[2];  // by degrees
  std::string name;
  std::vector<std::string> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    files.push_back(it->path().filename().string());
  // The loop also ends on a listing error, so this test keeps a half-read folder from being
  // reported as one with missing angles.
  if (ec) {
    why = dir + ": cannot be listed (" + ec.message() + ")";
    return false;
  }
  // A folder is listed in no fixed order; sorted, the same folder gives the same message each
  // time.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::string nm, deg_text;
    int orbit = 0;
    if (!split_name(file, nm, orbit, deg_text)) continue;
    const std::string path = (fs::path(dir) / file).string();
    if (!name.empty() && nm != name) {
      why = path + ": a second set in the folder (" + name + " and " + nm + ")";
      return false;
    }
    name = nm;
    long deg = std::strtol(deg_text.c_str(), nullptr, 10);
    // Five characters leave room for a sign, a leading zero and three digits. An angle out of
    // range is an error here, not a file to skip, because the name already has the form of a
    // response.
    if (deg_text.size() > 5 || deg < -170 || deg > 180 || deg % 10 != 0 || (orbit == 1 && deg == -180)) {
      why = path + ": the angle " + deg_text + " is not one of -170 .. 180 in steps of 10";
      return false;
    }
    // Different spellings can mean one angle, such as H30 and H+30, and neither may silently
    // replace the other.
    if (got[orbit].count(static_cast<int>(deg))) {
      why = path + ": the angle " + std::to_string(deg) + " twice (" + got[orbit][static_cast<int>(deg)].path + ")";
      return false;
    }
    pc::FileRead fr = pc::read_regular_file(path, kFrdMostBytes);
    if (!fr) {
      why = path + ": cannot be read";
      return false;
    }
    Entry e{path, {}};
    std::string reason;
    if (!parse_frd(fr.bytes, e.r, reason)) {
      why = path + ": " + reason;
      return false;
    }
    got[orbit][static_cast<int>(deg)] = std::move(e);
  }
  if (name.empty()) {
    why = dir + ": no NAME_H<deg>.frd or NAME_V<deg>.frd files";
    return false;
  }
  // 0 and 180 degrees may come from either orbit.
  std::vector<std::string> missing;
  // The copy keeps the path of the vertical file. The agreement check below sees equal paths and
  // does not compare the response with itself.
  for (int deg : {0, 180})
    if (!got[0].count(deg) && got[1].count(deg)) got[0][deg] = got[1][deg];
  for (int orbit = 0; orbit < 2; ++orbit)
    for (int a = 0; a < kAngles; ++a) {
      int deg = angle_of(a);
      if (orbit == 1 && (deg == 0 || deg == 180)) continue;
      // The gaps are collected rather than reported one at a time, so a single message lists them
      // all, for example H30 V-40.
      if (!got[orbit].count(deg)) missing.push_back(std::string(orbit ? "V" : "H") + std::to_string(deg));
    }
  if (!missing.empty()) {
    why = dir + ": angles missing:";
    for (const std::string& m : missing) why += " " + m;
    return false;
  }

  // The grid: the inputs' own when they share it, else a log grid over the
  // range all of them cover.
  const std::vector<double>* first = &got[0].begin()->second.r.f;
  bool shared = true;
  double lo = 0, hi = 1e300;
  for (int orbit = 0; orbit < 2; ++orbit)
    for (const auto& [deg, e] : got[orbit]) {
      // The frequencies must be identical, point for point; a single differing value moves the
      // whole set to the log grid.
      if (e.r.f != *first) shared = false;
      // The highest start and the lowest end, so that no response is read outside its own points.
      lo = std::max(lo, e.r.f.front());
      hi = std::min(hi, e.r.f.back());
    }
  std::vector<double> f;
  if (shared) {
    f = *first;
  } else {
    if (!(hi > lo)) {
      why = dir + ": the files cover no common range of frequencies";
      return false;
    }
    for (int k = 0;; ++k) {
      // Computed from k each time, not by repeated multiplication, so rounding does not build up:
      // from 20 Hz, k = 96 gives 40 Hz. The last point may fall a little short of hi.
      double x = lo * std::pow(2.0, static_cast<double>(k) / kLogGridPerOctave);
      if (x > hi * (1 + 1e-12)) break;
      f.push_back(std::min(x, hi));
    }
  }
  // Smoothing runs on the full grid, before --from and --to cut it, so that points at the edges of
  // the kept range still average their neighbours outside it.
  auto on_grid = [&](const Frd& r) {
    std::vector<double> db(f.size());
    for (std::size_t k = 0; k < f.size(); ++k) db[k] = shared ? r.db[k] : at_log(r, f[k]);
    if (o.smooth > 0) db = smoothed(f, db, o.smooth);
    return db;
  };
  // Both orbits' 0 and 180 degrees must agree where both are given.
  for (int deg : {0, 180})
    if (got[1].count(deg) && got[0][deg].path != got[1][deg].path) {
      // Compared after interpolation and smoothing and over the full grid, so a difference outside
      // --from .. --to also refuses the set.
      std::vector<double> a = on_grid(got[0][deg].r), b = on_grid(got[1][deg].r);
      for (std::size_t k = 0; k < f.size(); ++k)
        if (std::fabs(a[k] - b[k]) > kAgreeDb) {
          why = got[1][deg].path + ": disagrees with " + got[0][deg].path + " at " + std::to_string(f[k]) + " Hz";
          return false;
        }
    }
  // The kept range is k0 up to but not including k1. The small tolerance below keeps a point that
  // rounding has put just beside a bound, and a bound of 0 cuts nothing.
  std::size_t k0 = 0, k1 = f.size();
  while (k0 < f.size() && o.from > 0 && f[k0] < o.from * (1 - 1e-9)) ++k0;
  while (k1 > k0 && o.to > 0 && f[k1 - 1] > o.to * (1 + 1e-9)) --k1;
  if (k1 == k0) {
    why = dir + ": no frequency of the files within --from .. --to";
    return false;
  }
  set = SpinSet{};
  set.name = name;
  set.shared_grid = shared;
  set.f.assign(f.begin() + static_cast<std::ptrdiff_t>(k0), f.begin() + static_cast<std::ptrdiff_t>(k1));
  for (int orbit = 0; orbit < 2; ++orbit) {
    set.p2[orbit].resize(kAngles);
    for (int a = 0; a < kAngles; ++a) {
      int deg = angle_of(a);
      // The vertical orbit takes 0 and 180 from the horizontal one even when it has files of its
      // own. Both orbits are then filled at each angle, and later code can index them without a
      // special case.
      const Frd& r = (orbit == 1 && (deg == 0 || deg == 180)) ? got[0][deg].r : got[orbit][deg].r;
      std::vector<double> db = on_grid(r);
      // Stored as pressure squared because the averages are taken on it: 80 dB becomes 10^8.
      for (std::size_t k = k0; k < k1; ++k) set.p2[orbit][a].push_back(std::pow(10.0, db[k] / 10.0));
    }
  }
  return true;
}

// Averages pressure squared over lists of angles at each frequency and turns the results into dB
// only at the end. The vertical entries at 0 and 180 repeat the horizontal ones and are left out
// of the power sum.
SpinCurves spin_curves(const SpinSet& s) {
  struct At {
    int orbit, deg;
  };
  auto average = [&](const std::vector<At>& at, std::size_t k) {
    double sum = 0;
    for (const At& a : at) sum += s.p2[a.orbit][index_of(a.deg)][k];
    return sum / static_cast<double>(at.size());
  };
  // Adds each angle and its mirror image. 0 and 180 have none and go in once, as they would
  // otherwise count double: 0, 10, 20, 30 gives 7 entries.
  auto both = [](int orbit, std::initializer_list<int> degs) {
    std::vector<At> v;
    for (int d : degs) {
      v.push_back({orbit, d});
      if (d != 0 && d != 180) v.push_back({orbit, -d});
    }
    return v;
  };
  // Nine responses, the 7 horizontal ones within 30 degrees and the vertical pair at 10.
  const std::vector<At> lw = [&] {
    std::vector<At> v = both(0, {0, 10, 20, 30});
    v.push_back({1, 10});
    v.push_back({1, -10});
    return v;
  }();
  const std::vector<At> floor = {{1, -20}, {1, -30}, {1, -40}}, ceiling = {{1, 40}, {1, 50}, {1, 60}};
  const std::vector<At> front = both(0, {0, 10, 20, 30}), side = both(0, {40, 50, 60, 70, 80}),
                        rear = both(0, {90, 180});
  // The 26 responses of the five parts (3 + 3 + 7 + 10 + 3) are averaged as one list, so the side
  // wall with its 10 counts for more than the floor with its 3.
  std::vector<At> all_er;
  for (const auto* part : {&floor, &ceiling, &front, &side, &rear}) all_er.insert(all_er.end(), part->begin(), part->end());

  SpinCurves c;
  c.f = s.f;
  double wsum = 0;
  for (int orbit = 0; orbit < 2; ++orbit)
    for (int a = 0; a < kAngles; ++a) {
      int deg = angle_of(a);
      if (orbit == 1 && (deg == 0 || deg == 180)) continue;
      // Summed over the same angles as the loop for sound power. Dividing by it makes a source
      // with equal levels all round come out at exactly that level.
      wsum += sound_power_weight(deg);
    }
  for (std::size_t k = 0; k < s.f.size(); ++k) {
    double p_lw = average(lw, k), p_er = average(all_er, k), p_sp = 0;
    for (int orbit = 0; orbit < 2; ++orbit)
      for (int a = 0; a < kAngles; ++a) {
        int deg = angle_of(a);
        if (orbit == 1 && (deg == 0 || deg == 180)) continue;
        p_sp += sound_power_weight(deg) * s.p2[orbit][a][k];
      }
    p_sp /= wsum;
    c.on_axis.push_back(db_of(s.p2[0][index_of(0)][k]));
    c.listening_window.push_back(db_of(p_lw));
    c.early_reflections.push_back(db_of(p_er));
    c.sound_power.push_back(db_of(p_sp));
    // The shares add up to 1, so three equal inputs give the same level back. They are mixed as
    // pressure squared, not as dB.
    c.predicted_in_room.push_back(db_of(0.12 * p_lw + 0.44 * p_er + 0.44 * p_sp));
    // A difference in dB is a ratio of powers: a listening window of 85 dB over early reflections
    // of 80 dB gives an index of 5 dB.
    c.early_reflections_di.push_back(db_of(p_lw) - db_of(p_er));
    c.sound_power_di.push_back(db_of(p_lw) - db_of(p_sp));
    c.floor_bounce.push_back(db_of(average(floor, k)));
    c.ceiling_bounce.push_back(db_of(average(ceiling, k)));
    c.front_wall.push_back(db_of(average(front, k)));
    c.side_wall.push_back(db_of(average(side, k)));
    c.rear_wall.push_back(db_of(average(rear, k)));
  }
  return c;
}

// Takes an index into the stored angles, not degrees. Both orbits are referred to the horizontal
// response at 0, and a frequency outside the grid takes the value at its nearer end.
double normalized_level(const SpinSet& s, int orbit, int a, double f) {
  auto level = [&](const std::vector<double>& p2) {
    auto it = std::lower_bound(s.f.begin(), s.f.end(), f);
    std::size_t k = static_cast<std::size_t>(it - s.f.begin());
    if (k == 0) return db_of(p2.front());
    if (k >= s.f.size()) return db_of(p2.back());
    if (s.f[k] == f) return db_of(p2[k]);
    // Works in dB against log frequency, as at_log does for the raw responses.
    double t = std::log(f / s.f[k - 1]) / std::log(s.f[k] / s.f[k - 1]);
    return db_of(p2[k - 1]) + t * (db_of(p2[k]) - db_of(p2[k - 1]));
  };
  return level(s.p2[orbit][a]) - level(s.p2[0][index_of(0)]);
}

SpinFigures spin_figures(const SpinSet& s, const SpinCurves& c) {
  SpinFigures g;
  for (double mid = 125; mid <= 16000 * 1.001; mid *= 2) {
    // Octaves outside the grid are left out, as normalized_level would answer for them with the
    // level at the edge. A narrow range may thus give no beams at all.
    if (mid < s.f.front() * (1 - 1e-9) || mid > s.f.back() * (1 + 1e-9)) continue;
    SpinFigures::Beam b{mid, 0, 0};
    for (int orbit = 0; orbit < 2; ++orbit) {
      double width = 0;
      for (int side : {1, -1}) {
        // The walk starts on axis, where the level is 0 dB by definition. A side that never falls
        // under -6 dB keeps 180, so a width can reach 360.
        double prev_deg = 0, prev = 0, half = 180;
        for (int d = 10; d <= 180; d += 10) {
          // There is no -180 in the set, so both sides end at the same response.
          int deg = (d == 180) ? 180 : side * d;
          double l = normalized_level(s, orbit, index_of(deg), mid);
          if (l < -6.0) {
            // Linear between the last angle at or above -6 dB and the first below it: -4 dB at 40
            // and -8 dB at 50 give 40 + 10 * (-2 / -4) = 45. Later lobes that rise again are not
            // looked at.
            half = prev_deg + (d - prev_deg) * (-6.0 - prev) / (l - prev);
            break;
          }
          prev_deg = d;
          prev = l;
        }
        width += half;
      }
      (orbit == 0 ? b.horizontal : b.vertical) = width;
    }
    g.beams.push_back(b);
  }
  // Takes the first rise through 6 dB. An index already at 6 dB or more at the lowest frequency,
  // and never under it, counts as no crossing.
  for (std::size_t k = 1; k < c.f.size(); ++k)
    if (c.sound_power_di[k - 1] < 6.0 && c.sound_power_di[k] >= 6.0) {
      double t = (6.0 - c.sound_power_di[k - 1]) / (c.sound_power_di[k] - c.sound_power_di[k - 1]);
      g.di_crosses = true;
      // Interpolated in log frequency: 5 dB at 1000 Hz and 7 dB at 1100 Hz give t = 0.5 and about
      // 1049 Hz.
      g.di_6db_hz = c.f[k - 1] * std::pow(c.f[k] / c.f[k - 1], t);
      break;
    }
  // The trend: the least-squares line of the listening window against log2 f.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t k = 0; k < c.f.size(); ++k)
    if (c.f[k] >= 100 * (1 - 1e-9) && c.f[k] <= 10000 * (1 + 1e-9)) {
      // With log2 of the frequency as x, the slope comes out directly in dB per octave.
      double x = std::log2(c.f[k]), y = c.listening_window[k];
      n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
  // A line needs two different frequencies within 100 Hz .. 10 kHz; with fewer, the divisor would
  // be 0 and the figures stay marked as not found.
  if (n >= 2 && n * sxx - sx * sx > 0) {
    double b = (n * sxy - sx * sy) / (n * sxx - sx * sx), a = (sy - b * sx) / n, most = 0;
    for (std::size_t k = 0; k < c.f.size(); ++k)
      if (c.f[k] >= 100 * (1 - 1e-9) && c.f[k] <= 10000 * (1 + 1e-9))
        most = std::max(most, std::fabs(c.listening_window[k] - (a + b * std::log2(c.f[k]))));
    // The deviation is the largest distance from the line in either direction, not a mean, so a
    // single narrow peak can set it.
    g.deviation_found = true;
    g.lw_deviation_db = most;
    g.lw_slope_db_per_octave = b;
  }
  return g;
}
