// Sv_data and Rd_data in the real program: the files of every a/d mode as an
// independent reader sees them, the read back and its plot, the MAT-file as
// scipy loads it, the failures of the read, and the safe save.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/run_tyrax.h"
#include "files/datafile.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

// The output of the independent reader (tests/e2e/read_data_files.py).
std::string reader(const std::string& args, const fs::path& dir) {
  std::string cmd = "cd '" + dir.string() + "' && /usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/e2e/read_data_files.py " +
                    args + " 2>&1";
  return support::shell(cmd);
}

// A number field of the reader's JSON ("key": value).
double field(const std::string& json, const std::string& key) {
  std::size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return -1e30;
  return std::stod(json.substr(at + key.size() + 4));
}

// Saves under name in form f (b, a, m) from MAIN; the message takes a key.
// A one-character answer is taken as soon as it is typed.
std::string save(const std::string& name, char f) { return "<Esc>ks" + name + "<Enter>" + f + " "; }
std::string read(const std::string& name) { return "<Esc>kr" + name + "<Enter>"; }

e2e::Options model() {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = "lp=2000,0.707";
  return o;
}

// Every a/d mode, on a device that makes the two channels differ: the binary
// and the ascii file hold the arrays of the mode, laid out to the byte, the
// ascii values are the binary ones to five digits, and reading the binary
// file back and saving it again gives the same bytes.
TEST(DataFileCommands, EveryModeSavedInBothFormsAndReadBack) {
  const struct {
    char key;
    int mode;
  } modes[] = {{'a', 1}, {'b', 2}, {'s', 3}, {'r', 4}, {'t', 5}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    std::string keys = std::string(" ad") + m.key + "<Esc>mf" + save("fb", 'b') + save("fa", 'a') + read("fb") +
                       "<Shot read> " + save("again", 'b') + "<Esc>q";
    Result r = e2e::run(keys, model());
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g_containing("saved in binary file: fb"), 1) << r.dump();
    EXPECT_EQ(r.count_g_containing("saved in ascii file: fa"), 1);
    EXPECT_EQ(r.count_g_containing("Data read from file: fb"), 1);
    const int k = m.mode == 3 ? 2 : 1;
    EXPECT_EQ(r.file("fb").size(), 91u + 4u * k * 514u);
    for (const char* f : {"fb", "fa"}) {
      std::string j = reader(std::string("data ") + f, r.dir);
      EXPECT_EQ(field(j, "mode"), m.mode) << j.substr(0, 300);
      EXPECT_EQ(field(j, "nfft"), 512);
      EXPECT_EQ(field(j, "volt"), 5.0);
      EXPECT_EQ(field(j, "navg"), 20);
      EXPECT_EQ(field(j, "iclk"), 20);
    }
    std::string cmp = reader("compare fb fa", r.dir);
    EXPECT_LE(field(cmp, "worst"), 0.5) << cmp;
    EXPECT_EQ(field(cmp, "count"), 514 * k) << cmp;
    EXPECT_NE(cmp.find("\"same_header\": true"), std::string::npos) << cmp;
    EXPECT_EQ(r.file("again"), r.file("fb"));
    e2e::cleanup(r);
  }
}

// The clock periods at both ends of max_frQ (1 and 25 kHz) and the counts
// at both ends of Num_avgs are written and read back in both forms.
TEST(DataFileCommands, ClocksAndAveragesTheProgramSetsReadBack) {
  const struct {
    const char* khz;
    const char* navg;
    int iclk, n;
  } cases[] = {{"1", "32767", 500, 32767}, {"25", "1", 20, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.khz);
    std::string keys = std::string(" aq") + c.khz + "<Enter>an" + c.navg + "<Enter><Esc>mf" + save("fb", 'b') +
                       save("fa", 'a') + read("fb") + " " + read("fa") + " <Esc>q";
    Result r = e2e::run(keys);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g_containing("Data read from file: fb"), 1) << r.dump();
    EXPECT_EQ(r.count_g_containing("Data read from file: fa"), 1) << r.dump();
    for (const char* f : {"fb", "fa"}) {
      std::string j = reader(std::string("data ") + f, r.dir);
      EXPECT_EQ(field(j, "navg"), c.n) << j.substr(0, 300);
      EXPECT_EQ(field(j, "iclk"), c.iclk);
    }
    e2e::cleanup(r);
  }
}

// The MAT-file as scipy loads it: a single-precision matrix named after the
// file, one row per channel, equal to the inverse transforms numpy makes of
// the spectra the binary file holds; on the loop in mode A the chirp's record
// is v (nfft - 1)/nfft, then -v/nfft. The export leaves the buffers whole: a
// second export and a binary save after it are the same.
TEST(DataFileCommands, MatFileLoadsAsTheTimeRecords) {
  {
    Result r = e2e::run(" mf" + save("abc", 'm') + save("abc2", 'm') + save("bin", 'b') + "<Esc>q");
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g_containing("MATLAB file : abc.mat"), 1) << r.dump();
    std::string mat = r.file("abc.mat");
    ASSERT_EQ(mat.size(), 20u + 4u + 4u * 512u);
    EXPECT_EQ(mat.substr(0, 24), std::string("\x0a\0\0\0\x01\0\0\0\0\x02\0\0\0\0\0\0\x04\0\0\0abc\0", 24));
    EXPECT_EQ(r.file("abc2.mat").substr(25), mat.substr(24));  // name abc2 is one longer
    std::string j = reader("mat abc.mat bin", r.dir);
    EXPECT_NE(j.find("\"name\": \"abc\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"shape\": [1, 512]"), std::string::npos) << j;
    EXPECT_NE(j.find("float32"), std::string::npos) << j;
    EXPECT_LT(field(j, "err"), 1e-5) << j;
    std::size_t at = j.find("\"first\": [");
    ASSERT_NE(at, std::string::npos);
    double v0 = std::stod(j.substr(at + 10)), v1 = std::stod(j.substr(j.find(',', at) + 1));
    EXPECT_NEAR(v0, 5.0 * 511 / 512, 2e-4);
    EXPECT_NEAR(v1, -5.0 / 512, 2e-5);
    e2e::cleanup(r);
  }
  {
    Result r = e2e::run(" ads<Esc>mf" + save("st", 'm') + save("bin", 'b') + read("st.mat") + " <Esc>q", model());
    EXPECT_EQ(r.status, 0) << r.dump();
    std::string j = reader("mat st.mat bin", r.dir);
    EXPECT_NE(j.find("\"shape\": [2, 512]"), std::string::npos) << j;
    EXPECT_LT(field(j, "err"), 1e-5) << j;
    EXPECT_EQ(r.file("st.mat").size(), 20u + 3u + 8u * 512u);
    // Rd_data on the MAT-file: its first word 10 is no a/d mode.
    EXPECT_EQ(r.count_g_containing("ERROR: mode error in tyxre."), 1) << r.dump();
    e2e::cleanup(r);
  }
  {
    // The longest record spans xa, xb and part of xs: all of it comes back.
    Result r = e2e::run(" afi<Esc>mf" + save("big", 'm') + save("bin", 'b') + "<Esc>q", model());
    EXPECT_EQ(r.status, 0) << r.dump();
    std::string j = reader("mat big.mat bin", r.dir);
    EXPECT_NE(j.find("\"shape\": [1, 16384]"), std::string::npos) << j;
    EXPECT_LT(field(j, "err"), 1e-5) << j;
    e2e::cleanup(r);
  }
}

// A valid small binary file of mode 1 (nfft 64) with a label, as bytes.
std::string mono64(int mode = 1, int nfft = 64) {
  DataFile df;
  df.h = {static_cast<std::int16_t>(mode), static_cast<std::int16_t>(nfft), 2.0f, 7, 20, 0.0f};
  df.a.assign(nfft + 2, 0.5f);
  if (df_has_b(mode)) df.b.assign(nfft + 2, 0.25f);
  df.title = "from a file";
  return df_binary(df);
}

// Files that are no measurement: each read ends in the message, the program
// runs on, and nothing of a broken file is installed: a save after them
// gives the good file's bytes again.
TEST(DataFileCommands, BrokenFilesAreRefused) {
  std::string good = mono64();
  std::string stereo16k = mono64(3, 64);
  stereo16k[2] = 0;
  stereo16k[3] = 0x40;  // nfft 16384 with two arrays
  e2e::Options o;
  o.files["cut"] = good.substr(0, good.size() - 1);
  o.files["header"] = good.substr(0, 9);
  o.files["one"] = "x";
  o.files["stereo16k"] = stereo16k;
  o.files["garbage"] = std::string("\x01\x01\r\n   abc\r\n", 11);
  o.files["good"] = good;
  std::string keys = " " + read("good") + " ";
  for (const char* f : {"cut", "header", "one", "stereo16k", "garbage"}) keys += read(f) + " ";
  keys += read("nosuch") + " <Esc><Esc>" + save("after", 'b') + "<Esc>q";
  Result r = e2e::run(keys, o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("Data read from file: good"), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" ERROR: Wrong file format."), 5) << r.dump();
  EXPECT_EQ(r.count_g_containing(" ERROR: File does not exist."), 1) << r.dump();
  EXPECT_EQ(r.file("after"), good);
  e2e::cleanup(r);
}

// The safe save: a read-only directory with a writable file saves in place,
// a write-protected file is refused with the open error and stays, a link
// has its target updated.
TEST(DataFileCommands, SavesReplaceFilesSafely) {
  const std::string old = "old contents";
  const std::string keys = " mf" + std::string("<Esc>ksf<Enter>yb <Esc>q");
  {
    e2e::Options o = e2e::with_file("f", old);
    o.cwd = "work";
    o.env["TMP"] = "../";
    o.before_start = [](const fs::path& d) { ::chmod((d / "work").c_str(), 0555); };
    Result r = e2e::run(keys, o);
    EXPECT_EQ(r.count_g_containing("saved in binary file: f"), 1) << r.dump();
    EXPECT_EQ(r.file("work/f").size(), 91u + 4u * 514u);
    ::chmod((r.dir / "work").c_str(), 0755);
    e2e::cleanup(r);
  }
  {
    e2e::Options o = e2e::with_file("f", old);
    o.before_start = [](const fs::path& d) { ::chmod((d / "f").c_str(), 0444); };
    Result r = e2e::run(keys, o);
    EXPECT_EQ(r.count_g_containing(" tyxsa open err"), 1) << r.dump();
    EXPECT_EQ(r.file("f"), old);
    e2e::cleanup(r);
  }
  {
    e2e::Options o = e2e::with_file("target", old);
    o.before_start = [](const fs::path& d) { fs::create_symlink("target", d / "f"); };
    Result r = e2e::run(keys, o);
    EXPECT_EQ(r.count_g_containing("saved in binary file: f"), 1) << r.dump();
    EXPECT_TRUE(fs::is_symlink(r.dir / "f"));
    EXPECT_EQ(r.file("target").size(), 91u + 4u * 514u);
    e2e::cleanup(r);
  }
}

}  // namespace

namespace {

// A file of another length installs its sampling grid: the header shows it,
// a channel-B file leaves xa cleared (seen by saving in stereo), and a
// measurement afterwards runs on the new length with its new chirp.
TEST(DataFileCommands, AnotherLengthTakesItsGrid) {
  e2e::Options o = e2e::with_file("b64", mono64(2, 64));
  Result r = e2e::run(" mf" + read("b64") + " <Esc>ads<Esc>" + save("st", 'b') + "<Esc>ada<Esc>mf" + save("m", 'b') +
                          "<Esc>q",
                      o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_GE(r.count_g_containing("FFT length:    64"), 1) << r.dump();
  std::string st = r.file("st");
  ASSERT_EQ(st.size(), 91u + 8u * 66u);
  EXPECT_EQ(st.substr(16, 4 * 64), std::string(4 * 64, '\0'));  // xa cleared for nfft values
  EXPECT_EQ(st.substr(16 + 4 * 66, 4), r.file("b64").substr(16, 4));  // xb from the file
  std::string m = r.file("m");
  ASSERT_EQ(m.size(), 91u + 4u * 66u);
  // The loop's answer in every bin is the output level, now the file's 2 V.
  for (int b : {1, 10, 31}) {
    float re;
    std::memcpy(&re, m.data() + 16 + 8 * b, 4);
    EXPECT_NEAR(re, 2.0f, 0.001f) << b;
  }
  e2e::cleanup(r);
}

}  // namespace

namespace {

// The save's questions: Enter alone takes "s" and the clock's name; a name
// that does not start with a letter and an upper-case form letter are asked
// again; an existing file asks before it is replaced ("n": the name again).
TEST(DataFileCommands, SaveQuestions) {
  e2e::Options o = e2e::with_file("old", "keep me");
  Result r = e2e::run(" mf<Esc>ks<Enter>Bb <Esc>ks1x<Enter> old<Enter>nold<Enter>ya <Esc>q", o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.file("s13000003.289").size(), 91u + 4u * 514u) << r.dump();
  EXPECT_EQ(r.count_g(" The file name should start with a letter."), 1) << r.dump();
  EXPECT_EQ(r.count_g("File exists. Overwrite ?"), 2) << r.dump();
  EXPECT_EQ(r.count_g(" file format (b=binary, a=ascii, m=matlab):"), 3) << r.dump();
  EXPECT_EQ(r.count_g_containing(" saved in ascii file: old"), 1) << r.dump();
  EXPECT_EQ(r.file("old").substr(0, 2), std::string("\x01\x01"));
  e2e::cleanup(r);
}

}  // namespace

namespace {

// The export parks the spectra in scratch files: when they cannot be made
// (the scratch directory went away while the program ran, here in the dOs
// shell) the run ends as an I/O error, and no MAT-file is written; the
// MAT-file's own open error is not the message for it.
TEST(DataFileCommands, MatExportWithoutScratchFilesEndsTheRun) {
  e2e::Options o;
  o.before_start = [](const fs::path& d) {
    fs::create_directory(d / "tmpd");
    std::ofstream(d / "gone.sh") << "#!/bin/sh\nrm -rf '" << (d / "tmpd").string() << "'\n";
    fs::permissions(d / "gone.sh", fs::perms::owner_all);
  };
  // The run's directory is made by run(): TMP and SHELL name it relatively.
  o.env["TMP"] = "tmpd/";
  o.env["SHELL"] = "./gone.sh";
  Result r = e2e::run(" mf<Esc>ko<Esc>" + save("m1", 'm') + "<Esc>q", o);
  EXPECT_EQ(r.status, 1) << r.dump();
  EXPECT_EQ(r.count_g_containing("MATLAB file"), 0) << r.dump();
  EXPECT_FALSE(fs::exists(r.dir / "m1.mat"));
  e2e::cleanup(r);
}

}  // namespace
