// tyxlive --serve: the real program on the device model, spoken to over
// loopback: the page's assets and nothing else, the frames as server-sent
// events, the controls and what they refuse, the access token off 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "jack_server.h"
#include "support.h"
#include "tyxlive/serve.h"

namespace {

namespace fs = std::filesystem;

// The program serving in the background; its URL read from the line it
// prints, and ended by its pid.
struct Served {
  pid_t pid = -1;
  std::string host;
  int port = 0;
  std::string token;
  fs::path err;

  Served(const fs::path& dir, const std::string& args, const std::string& dut = "lp=2000,0.707",
         const std::string& env = "") {
    err = dir / "serve.err";
    pid = fork();
    if (pid == 0) {
      const std::string cmd = "exec env -i PATH=/usr/bin:/bin TYRAX_ADC=model 'TYRAX_DUT=" + dut + "' " + env + " " TYXLIVE_BIN
                              " --serve --port 0 " + args + " </dev/null >/dev/null 2>'" + err.string() + "'";
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The line comes once the port is bound; the program's own pace decides
    // when, so the wait is on the line, not a clock.
    for (int i = 0; i < 6000; ++i) {
      const std::string e = support::read_text(err.string());
      const std::size_t at = e.find("serving http://");
      if (at != std::string::npos && e.find('\n', at) != std::string::npos) {
        const std::string url = e.substr(at + 15, e.find('\n', at) - at - 15);
        const std::size_t colon = url.rfind(':'), slash = url.find('/', colon);
        host = url.substr(0, colon);
        port = std::stoi(url.substr(colon + 1, slash - colon - 1));
        const std::size_t t = url.find("?token=");
        if (t != std::string::npos) token = url.substr(t + 7);
        return;
      }
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Served() { support::end_child(pid, std::chrono::milliseconds(3000)); }
  httplib::Client client() const {
    httplib::Client c(host, port);
    c.set_read_timeout(10, 0);
    return c;
  }
};

// The first frame whose text holds `want` (every frame when empty), read
// from /events; "" when none came among `most` frames.
double number(const std::string& json, const std::string& name);

template <class Want>
std::string frame_where(const Served& s, const std::string& path, Want want, int most = 400) {
  httplib::Client c = s.client();
  std::string buf, found;
  int seen = 0;
  c.Get(path, [&](const char* d, std::size_t n) {
    buf.append(d, n);
    std::size_t end;
    while ((end = buf.find("\n\n")) != std::string::npos) {
      const std::string ev = buf.substr(0, end);
      buf.erase(0, end + 2);
      if (ev.rfind("data: ", 0) != 0) continue;
      if (want(ev)) {
        found = ev.substr(6);
        return false;
      }
      if (++seen >= most) return false;
    }
    return true;
  });
  return found;
}
std::string frame_with(const Served& s, const std::string& path, const std::string& want) {
  return frame_where(s, path, [&](const std::string& ev) { return ev.find(want) != std::string::npos; });
}

double number(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

TEST(LiveServe, ServesThePageAndNothingElseFromMemory) {
  support::ScratchDir dir("tyxserve");
  Served s(dir.path(), "--fft 4096");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  EXPECT_EQ(s.host, "127.0.0.1");
  EXPECT_TRUE(s.token.empty());
  httplib::Client c = s.client();
  for (const char* path : {"/", "/index.html", "/app.js", "/style.css"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_FALSE(r->body.empty()) << path;
  }
  for (const auto& [path, type] : std::vector<std::pair<std::string, std::string>>{
           {"/", "text/html; charset=utf-8"},
           {"/app.js", "text/javascript; charset=utf-8"},
           {"/style.css", "text/css; charset=utf-8"}})
    EXPECT_EQ(c.Get(path)->get_header_value("Content-Type"), type) << path;
  // A file beside the program's working directory, and the usual ways out.
  support::write_file(dir / "secret.txt", "not for the page\n");
  for (const char* path : {"/../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/%2E%2E%2Fetc%2Fpasswd", "//etc/passwd",
                           "/etc/passwd", "/secret.txt", "/./index.html", "/index.html/..", "/app.js%00",
                           "/web/app.js", "/src/tyxlive/web/index.html"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_EQ(r->body.find("not for the page"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
  }
}

TEST(LiveServe, FramesArriveReducedAndControlsChangeTheEngine) {
  support::ScratchDir dir("tyxserve");
  Served s(dir.path(), "--fft 16384 --avg fifo:4");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  const std::string f = frame_with(s, "/events", "\"fft\":16384");
  ASSERT_FALSE(f.empty());
  // 8192 bins cut to the page's 2000 at most; the bins kept are the engine's.
  const std::size_t hz_at = f.find("\"freq_hz\":[");
  ASSERT_NE(hz_at, std::string::npos);
  const std::string hz = f.substr(hz_at, f.find(']', hz_at) - hz_at);
  const long points = std::count(hz.begin(), hz.end(), ',') + 1;
  EXPECT_LE(points, 2000);
  EXPECT_GE(points, 1990);
  EXPECT_TRUE(std::isfinite(number(f, "sent_ms")));

  httplib::Client c = s.client();
  auto ok = c.Post("/control", "{\"fft\": 2048}", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
  // The engine anew at 2048: 1024 bins, every one of them sent.
  const std::string g = frame_with(s, "/events", "\"fft\":2048");
  ASSERT_FALSE(g.empty());
  const std::size_t g_at = g.find("\"freq_hz\":[");
  const std::string ghz = g.substr(g_at, g.find(']', g_at) - g_at);
  EXPECT_EQ(std::count(ghz.begin(), ghz.end(), ',') + 1, 1024);
  // The other controls of the page, each taken.
  for (const char* body : {"{\"avg\":\"exp:2\"}", "{\"window\":\"blackman-harris\"}", "{\"ref\":\"b\"}",
                           "{\"gen\":\"white\"}", "{\"level\":0.2}", "{\"rta\":\"1/6\"}", "{\"log\":\"off\"}",
                           "{\"command\":\"delay\"}", "{\"command\":\"reset\"}"}) {
    auto r = c.Post("/control", body, "application/json");
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 200) << body << r->body;
  }
  EXPECT_FALSE(frame_with(s, "/events", "\"fft\":2048").empty());
}

TEST(LiveServe, BadControlsGetFourHundredAndChangeNothing) {
  support::ScratchDir dir("tyxserve");
  Served s(dir.path(), "--fft 4096");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  httplib::Client c = s.client();
  const std::string big(70 * 1024, ' ');
  const struct {
    std::string body, type;
  } bad[] = {
      {"{\"fft\":1000}", "application/json"},        // not a power of two
      {"{\"fft\":\"4096\"", "application/json"},     // cut short
      {"{\"fft\":[4096]}", "application/json"},      // wrong type
      {"{\"fft\":{}}", "application/json"},
      {"{\"fft\":4096,\"avg\":\"off\"}", "application/json"},
      {"[\"fft\",4096]", "application/json"},
      {"{\"port\":80}", "application/json"},         // not a control
      {"{\"command\":\"quit\"}", "application/json"},
      {"{\"gen\":\"sine:\\\"1\"}", "application/json"},
      {"{\"fft\":8192}", "text/plain"},              // not JSON by its type
      {"{\"fft\":8192}", ""},
      {"{\"fft\":8192}" + big, "application/json"},  // over 64 KiB
      {"", "application/json"},
  };
  for (const auto& b : bad) {
    auto r = c.Post("/control", b.body, b.type.c_str());
    ASSERT_TRUE(r) << b.body.substr(0, 40);
    EXPECT_EQ(r->status, 400) << b.body.substr(0, 40);
  }
  // Nothing changed: the frames still come at 4096 with their first averaging.
  const std::string f = frame_with(s, "/events", "");
  EXPECT_EQ(number(f, "fft"), 4096);
}

TEST(LiveServe, AnotherAddressWantsTheTokenOnEveryPath) {
  support::ScratchDir dir("tyxserve");
  // 127.0.0.2: loopback still, but not the default address.
  Served s(dir.path(), "--bind 127.0.0.2");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  EXPECT_EQ(s.host, "127.0.0.2");
  ASSERT_EQ(s.token.size(), 32u);
  httplib::Client c = s.client();
  for (const char* path : {"/", "/index.html", "/app.js", "/events", "/nothing", "/../etc/passwd"}) {
    for (const std::string& q : std::vector<std::string>{"", "?token=", "?token=0123", "?token=" + std::string(32, '0')}) {
      auto r = c.Get(path + q);
      ASSERT_TRUE(r) << path << q;
      EXPECT_EQ(r->status, 403) << path << q;
    }
  }
  auto post = c.Post("/control", "{\"fft\":2048}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 403);
  // With the token: the page, and the cookie it sets lets its own files in.
  auto page = c.Get("/?token=" + s.token);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const std::string cookie = page->get_header_value("Set-Cookie");
  ASSERT_NE(cookie.find("tyxlive_token=" + s.token), std::string::npos);
  auto js = c.Get("/app.js", {{"Cookie", "tyxlive_token=" + s.token}});
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  auto ctl = c.Post("/control?token=" + s.token, "{\"fft\":2048}", "application/json");
  ASSERT_TRUE(ctl);
  EXPECT_EQ(ctl->status, 200);
  EXPECT_FALSE(frame_with(s, "/events?token=" + s.token, "\"fft\":2048").empty());
  // A second run draws another token.
  support::ScratchDir other("tyxserve");
  Served t(other.path(), "--bind 127.0.0.2");
  EXPECT_EQ(t.token.size(), 32u);
  EXPECT_NE(t.token, s.token);
}

TEST(LiveServe, ClientsThatNeverReadCostNothingToTheOthers) {
  support::ScratchDir dir("tyxserve");
  Served s(dir.path(), "--fft 4096");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  auto rss_kb = [&] {
    std::ifstream st("/proc/" + std::to_string(s.pid) + "/status");
    std::string line;
    while (std::getline(st, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0L;
  };
  // Ten clients that ask for the stream and never read it, forty that read.
  std::vector<int> socks;
  for (int i = 0; i < 10; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(s.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string req = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(write(fd, req.data(), req.size()), static_cast<ssize_t>(req.size()));
    socks.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  std::atomic<long> got{0};
  for (int i = 0; i < 40; ++i)
    readers.emplace_back([&] {
      httplib::Client c = s.client();
      c.Get("/events", [&](const char*, std::size_t) {
        ++got;
        return !done;
      });
    });
  const std::string first = frame_with(s, "/events", "");
  const long rss0 = rss_kb();
  // A reader sees newer frames while the stuck ones hold theirs.
  const long f0 = static_cast<long>(number(first, "frame"));
  const std::string later =
      frame_where(s, "/events", [&](const std::string& ev) { return number(ev.substr(6), "frame") >= f0 + 50; });
  EXPECT_FALSE(later.empty());
  const long rss1 = rss_kb();
  // Flat: no queue grows with the frames the stuck clients miss (a frame
  // is some 100 kB; 50 frames for 10 clients queued would be 50 MB). The
  // address sanitizer's quarantine keeps what is freed, so its build's
  // resident size says nothing of that.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(rss1 - rss0, 20 * 1024);
#else
  (void)rss1;
  (void)rss0;
#endif
  done = true;
  for (int fd : socks) close(fd);
  for (std::thread& t : readers) t.join();
  EXPECT_GT(got.load(), 40);
}

#ifdef TYRAX_HAVE_JACK
// On jackd's dummy driver, the loop made in the graph: the frames served
// are the loop's (H = 1, no delay).
TEST(LiveServe, FramesOfJackdsLoop) {
  support::JackServer srv(48000, 256);
  ASSERT_TRUE(srv.ok()) << "jackd did not start:\n" << srv.log();
  support::ScratchDir dir("tyxserve");
  Served s(dir.path(), "--fft 4096 --avg fifo:4", "",
           "JACK_DEFAULT_SERVER=" + srv.name() +
               " TYRAX_ADC=jack JACK_NO_START_SERVER=1 TYRAX_JACK_OUT= TYRAX_JACK_IN_A=tyrax:out TYRAX_JACK_IN_B=tyrax:out");
  ASSERT_GT(s.port, 0) << support::read_text(s.err.string());
  const std::string f = frame_where(s, "/events", [](const std::string& ev) { return number(ev.substr(6), "averages") >= 4; });
  ASSERT_FALSE(f.empty()) << support::read_text(s.err.string());
  EXPECT_EQ(number(f, "fft"), 4096);
  EXPECT_EQ(number(f, "delay_samples"), 0);
  EXPECT_EQ(number(f, "rate"), 48000);
  const std::size_t at = f.find("\"h_db\":[");
  ASSERT_NE(at, std::string::npos);
  const char* p = f.c_str() + at + 8;
  int bins = 0;
  for (char* e = nullptr; *p != ']'; p = *e == ',' ? e + 1 : e) {
    const double v = std::strtod(p, &e);
    if (e == p) break;
    EXPECT_NEAR(v, 0.0, 1e-3) << bins;
    ++bins;
  }
  // 2048 bins, cut to the page's 2000 at most.
  EXPECT_LE(bins, 2000);
  EXPECT_GE(bins, 1990);
}
#endif

// A frame cut for the page: the budget used, the first and last bins kept,
// every point the engine's own, spaced no closer than the bins allow on a
// log axis (all the low bins, evenly in log frequency above).
TEST(LiveServe, ReducedFramesKeepTheEnginesBins) {
  for (int n : {1024, 8192, 65536}) {
    LiveFrame f;
    for (int k = 1; k <= n; ++k) {
      f.freq_hz.push_back(k * 24000.0 / n);
      f.h_db.push_back(-k * 0.001);
      f.h_deg.push_back(k * 0.01);
      f.coherence.push_back(1.0 / k);
    }
    const LiveFrame r = live_reduce(f, 2000);
    ASSERT_EQ(r.freq_hz.size(), n <= 2000 ? static_cast<std::size_t>(n) : r.freq_hz.size()) << n;
    EXPECT_LE(r.freq_hz.size(), 2000u) << n;
    if (n > 2000) {
      EXPECT_GE(r.freq_hz.size(), 1990u) << n;
    }
    EXPECT_EQ(r.freq_hz.front(), f.freq_hz.front());
    EXPECT_EQ(r.freq_hz.back(), f.freq_hz.back());
    // Steps over more than one bin lie evenly on the log axis (within a
    // bin's rounding): the widest under twice the narrowest.
    double widest = 0, narrowest = 1e9;
    for (std::size_t i = 0; i < r.freq_hz.size(); ++i) {
      const long k = std::lround(r.freq_hz[i] * n / 24000.0);
      EXPECT_DOUBLE_EQ(r.h_db[i], -k * 0.001);
      EXPECT_DOUBLE_EQ(r.h_deg[i], k * 0.01);
      EXPECT_DOUBLE_EQ(r.coherence[i], 1.0 / k);
      if (i + 2 < r.freq_hz.size() && std::lround(r.freq_hz[i + 1] * n / 24000.0) > k + 1) {
        const double step = std::log(r.freq_hz[i + 1] / r.freq_hz[i]);
        widest = std::max(widest, step);
        narrowest = std::min(narrowest, step);
      }
    }
    if (n > 2000) {
      EXPECT_LT(widest, 2 * narrowest) << n;
    }
  }
}

// The page's controls parsed: a table of what is taken and what is not.
TEST(LiveServe, ControlBodies) {
  const struct {
    const char* body;
    bool ok;
    const char* name;
    const char* value;
  } cases[] = {
      {"{\"fft\":4096}", true, "fft", "4096"},
      {" { \"avg\" : \"fifo:8\" } ", true, "avg", "fifo:8"},
      {"{\"level\":1e-2}", true, "level", "1e-2"},
      {"{\"fft\":4096,}", false, "", ""},
      {"{\"fft\":\"a\\\"b\"}", false, "", ""},
      {"{\"fft\":true}", false, "", ""},
      {"{\"fft\":null}", false, "", ""},
      {"{\"fft\":4096} x", false, "", ""},
      {"{}", false, "", ""},
      {"", false, "", ""},
      {"{\"f\xc3\xa9\":1}", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, value, why;
    EXPECT_EQ(parse_control(c.body, name, value, why), c.ok) << c.body;
    if (c.ok) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_FALSE(why.empty()) << c.body;
    }
  }
}

}  // namespace
