// The installed suite: cmake --install into a prefix, and the Debian package
// installed into a fresh dpkg root and removed again. The programs run from
// the installed paths, from another directory, and find header.ps there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/cli.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

// cmd in dir with a plain environment (the build folder on no PATH).
Ran sh(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=0 " + cmd +
                     " >run.out 2>run.err </dev/null";
  int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  fs::remove(dir / "run.out");
  fs::remove(dir / "run.err");
  return r;
}

const char* const kPrograms[] = {"tyrax", "tyxconv", "tyxsweep", "tyxroom", "tyxspin", "tyxlive"};

// Every file under root, relative to it, but for what dpkg keeps of its own.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (rel.rfind("var/lib/dpkg", 0) != 0) s.insert(rel);
  }
  return s;
}

// The installed programs under bin: each --version, a sweep, a conversion
// and a headless tyrax measurement whose plot file starts with the
// installed header.ps (the working directory has none, PATH leads to none).
void runs_from(const fs::path& bin, const fs::path& share) {
  support::ScratchDir work("installed");
  for (const char* p : kPrograms) {
    Ran v = sh(work.path(), (bin / p).string() + " --version");
    EXPECT_EQ(v.status, 0) << p << ": " << v.err;
    EXPECT_EQ(v.out, std::string(p) + " (Tyrax) " + cli::version() + "\n");
  }
  EXPECT_TRUE(fs::exists(bin / "fpucheck"));
  Ran s = sh(work.path(), (bin / "tyxsweep").string() + " --seconds 0.2 --tail 0.2 --from 200 m");
  EXPECT_EQ(s.status, 0) << s.err;
  Ran c = sh(work.path(), (bin / "tyxconv").string() + " m.frd --csv m.csv");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(fs::exists(work / "m.csv"));

  support::write_file(work / "keys.txt", " mf<Esc>q");
  const std::string measure = "TMP=. ESI=vga ESI_PS=on TYRAX_UI=headless TYRAX_KEYS=keys.txt " + (bin / "tyrax").string();
  Ran t = sh(work.path(), measure);
  EXPECT_EQ(t.status, 0) << t.err << t.out;
  const std::string header = support::slurp(share / "tyrax" / "header.ps");
  ASSERT_FALSE(header.empty());
  const std::string plot = support::slurp(work / "plt.out");
  EXPECT_EQ(plot.substr(0, header.size()), header);
  EXPECT_GT(plot.size(), header.size() + 1000);  // the frame and the curve follow
}

// The README's example for an installed suite ("```sh installed"), run as
// printed with the prefix's bin on PATH and a home of its own.
void readme_first_measurement(const fs::path& bin) {
  const std::string md = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  const std::size_t at = md.find("```sh installed\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = md.find('\n', at) + 1;
  const std::string block = md.substr(from, md.find("```\n", from) - from);
  support::ScratchDir home("home");
  support::write_file(home / "example.sh", block);
  Ran r = sh(home.path(), "HOME='" + home.path().string() + "' PATH='" + bin.string() + ":/usr/bin:/bin' sh -e example.sh");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* f : {"first", "first.frd", "sweep.frd", "sweep.ir.wav"})
    EXPECT_TRUE(fs::exists(home / "tyrax-first" / f)) << f;
}

TEST(Installed, CmakeInstallIntoAPrefix) {
  support::ScratchDir root("prefix");
  const fs::path prefix = root / "x";
  const std::string cmd = "cmake --install '" TYRAX_BINARY_DIR "' --prefix '" + prefix.string() + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* f : {"share/tyrax/header.ps", "share/man/man1/tyrax.1", "share/man/man1/tyxsweep.1",
                        "share/man/man1/fpucheck.1", "share/man/man1/tyxspin.1", "share/bash-completion/completions/tyxconv",
                        "share/bash-completion/completions/tyxspin"})
    EXPECT_TRUE(fs::exists(prefix / f)) << f;
  runs_from(prefix / "bin", prefix / "share");
  readme_first_measurement(prefix / "bin");
#ifdef TYRAX_PYTHON_MODULE
  EXPECT_FALSE(support::shell("ls '" + (prefix / "lib/python3/dist-packages").string() + "'").empty());
#endif
  // Without the installed prolog the plot file is not begun: it was that one.
  fs::remove(prefix / "share/tyrax/header.ps");
  support::ScratchDir work("installed");
  support::write_file(work / "keys.txt", " q");
  Ran t = sh(work.path(), "TMP=. ESI=vga ESI_PS=on TYRAX_UI=headless TYRAX_KEYS=keys.txt TYRAX_TRACE=t.txt " +
                              (prefix / "bin/tyrax").string());
  EXPECT_NE(support::slurp(work / "t.txt").find("\"header.ps\" cannot be found"), std::string::npos);
}

// The package into a root of its own (dpkg --root with an empty database), run
// from there, then purged: the root holds what it held before.
TEST(Installed, DebianPackageInstallsRunsAndRemoves) {
  if (std::system("command -v dpkg >/dev/null && command -v cpack >/dev/null") != 0) GTEST_SKIP() << "no dpkg";
  support::ScratchDir tmp("deb");
  const std::string pkgdir = (tmp / "pkg").string();
  const std::string make = "cd '" TYRAX_BINARY_DIR "' && cpack -G DEB -B '" + pkgdir + "' >'" + pkgdir + ".log' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << support::slurp(pkgdir + ".log");
  std::string deb;
  for (const auto& e : fs::directory_iterator(pkgdir))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty());
  const std::string info = support::shell("dpkg-deb -f '" + deb + "' Package Version Depends Recommends Suggests");
  EXPECT_NE(info.find(std::string("Version: ") + cli::version()), std::string::npos) << info;
  EXPECT_NE(info.find("Depends: libc6, libpng16-16\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Recommends: libsdl2"), std::string::npos) << info;
  EXPECT_NE(info.find("Suggests: libjack"), std::string::npos) << info;

  const fs::path root = tmp / "root";
  fs::create_directories(root / "var/lib/dpkg/info");
  fs::create_directories(root / "var/lib/dpkg/updates");
  support::write_file(root / "var/lib/dpkg/status", "");
  const std::set<std::string> before = tree(root);
  // The database is empty, so dpkg cannot see that libc6 and libpng are
  // installed on this machine: their check is forced, nothing else.
  const std::string dpkg = "dpkg --root='" + root.string() + "' --log=/dev/null --force-script-chrootless --force-not-root ";
  ASSERT_EQ(std::system((dpkg + "--force-depends -i '" + deb + "' >/dev/null 2>&1").c_str()), 0);
  const std::string listed = support::shell(dpkg + "-L tyrax");
  for (const char* f : {"/usr/bin/tyrax", "/usr/bin/tyxconv", "/usr/bin/tyxsweep", "/usr/bin/tyxroom",
                        "/usr/bin/tyxspin", "/usr/bin/tyxlive", "/usr/bin/fpucheck", "/usr/share/tyrax/header.ps", "/usr/share/man/man1/tyrax.1"})
    EXPECT_NE(listed.find(std::string(f) + "\n"), std::string::npos) << f;
  runs_from(root / "usr/bin", root / "usr/share");
#ifdef TYRAX_PYTHON_MODULE
  // The module, from the package's Python folder.
  support::ScratchDir work("installed");
  Ran py = sh(work.path(), "PYTHONPATH='" + (root / "usr/lib/python3/dist-packages").string() + "' " PYTHON3_BIN
                           " -c 'import tyrax; print(tyrax.__version__, tyrax.__file__)'");
  EXPECT_EQ(py.status, 0) << py.err;
  EXPECT_EQ(py.out.rfind(std::string(cli::version()) + " " + root.string() + "/usr/lib/python3/dist-packages/tyrax", 0), 0u)
      << py.out;
#endif
  ASSERT_EQ(std::system((dpkg + "--purge tyrax >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(tree(root), before);
}

}  // namespace
