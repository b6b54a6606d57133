// tyxconv's command line, run whole as the program runs it: any words, on
// input files of any bytes, in a scratch directory of the process's own
// (made at the first input, emptied before each, removed at the end). Words
// that could name a place outside it (a '/', "..") are not tried.
//
// The run changes into the scratch directory and back, so that libFuzzer's
// own paths (the corpus, the artifacts) keep their meaning.
//
// Input: the words, separated by NUL or newline; then, behind each line
// "--file--", a file: its name on the first line, its bytes after.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

int tyxconv_main(int argc, char** argv);

namespace {

std::string scratch;

void empty_scratch() {
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") ::unlink(n.c_str());
    }
    ::closedir(d);
  }
}

void remove_scratch() {
  int home = ::open(".", O_RDONLY | O_DIRECTORY);
  if (scratch.empty() || home < 0 || ::chdir(scratch.c_str()) != 0) return;
  empty_scratch();
  if (::fchdir(home) == 0) ::rmdir(scratch.c_str());
  ::close(home);
}

bool safe_word(const std::string& w) { return w.find('/') == std::string::npos && w != ".."; }

}  // namespace

static int run_in_scratch(std::string_view all);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scratch.empty()) {
    char tmpl[] = "/tmp/fuzz_tyxconv_cli.XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    scratch = tmpl;
    std::atexit(remove_scratch);
    // --help and --ts print; the messages go to standard error, which the
    // fuzz script closes for this target.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  int home = ::open(".", O_RDONLY | O_DIRECTORY);
  if (home < 0 || ::chdir(scratch.c_str()) != 0) std::abort();
  int st = run_in_scratch(std::string_view(reinterpret_cast<const char*>(data), size));
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  if (st < 0 || st > 2) std::abort();  // 0 done, 1 refused, 2 usage
  return 0;
}

// One input's files made and its words run: the exit status (0 too for an input not tried).
static int run_in_scratch(std::string_view all) {
  empty_scratch();
  const std::string_view sep = "\n--file--\n";
  std::size_t e = all.find(sep);
  std::string_view words_part = all.substr(0, e);
  std::vector<std::string> words(1);
  for (char ch : words_part) {
    if (ch == '\0' || ch == '\n') words.emplace_back();
    else words.back().push_back(ch);
    if (words.size() > 24) return 0;
  }
  for (const std::string& w : words)
    if (!safe_word(w)) return 0;
  int files = 0;
  while (e != std::string_view::npos && files < 9) {
    std::size_t at = e + sep.size();
    e = all.find(sep, at);
    std::string_view f = all.substr(at, e == std::string_view::npos ? std::string_view::npos : e - at);
    std::size_t nl = f.find('\n');
    std::string name(f.substr(0, nl));
    std::string_view bytes = nl == std::string_view::npos ? std::string_view() : f.substr(nl + 1);
    if (name.empty() || !safe_word(name) || name == "." || name.find('\0') != std::string::npos) return 0;
    if (FILE* out = std::fopen(name.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    ++files;
  }
  std::vector<char*> argv{const_cast<char*>("tyxconv")};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return tyxconv_main(static_cast<int>(argv.size()) - 1, argv.data());
}
