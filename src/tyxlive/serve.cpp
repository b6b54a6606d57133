// tyxlive --serve (see serve.h).
#include "tyxlive/serve.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

#include "common/number.h"
#include "tyxlive/options.h"

namespace {

// The members a control may name: the engine's options and the commands.
bool is_option(const std::string& n) {
  // Written without dashes, which control() adds. The rate is absent because the stream keeps the
  // one it was opened with.
  static const char* const names[] = {"fft", "avg", "window", "ref", "gen", "level", "rta", "log", "delay"};
  return std::find_if(std::begin(names), std::end(names), [&](const char* s) { return n == s; }) != std::end(names);
}

// Gathers the differences of all bytes before judging, so the time taken does not tell where the
// first one lies. Two empty strings match, so the caller must deal with an empty token beforehand.
bool same_token(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string cookie_token(const std::string& cookies) {
  // The name counts only at the start or after a space or semicolon; a cookie whose longer name
  // merely ends in this one is passed over.
  const std::string key = "tyxlive_token=";
  std::size_t at = cookies.find(key);
  while (at != std::string::npos && at > 0 && cookies[at - 1] != ' ' && cookies[at - 1] != ';')
    at = cookies.find(key, at + 1);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  // For the last cookie find gives npos, and the huge length that results is cut by substr to the
  // end of the string.
  return cookies.substr(from, cookies.find(';', from) - from);
}

}  // namespace

// Works on a copy in which only the curves and the impulse response are thinned; the meters and
// single values pass unchanged. Expects `most` above 2, since the first step is a division by most
// - 2.
LiveFrame live_reduce(const LiveFrame& f, std::size_t most) {
  LiveFrame r = f;
  // Bins picked at even steps of log frequency (every bin where they are
  // sparser than the steps), the first and last kept.
  auto pick = [most](const std::vector<double>& hz) {
    std::vector<std::size_t> at;
    if (hz.size() <= most) {
      for (std::size_t i = 0; i < hz.size(); ++i) at.push_back(i);
      return at;
    }
    // Bins at 0 Hz or below have no logarithm and are skipped, so the DC bin is lost only when
    // thinning takes place. With no positive bin at all the selection is empty.
    std::size_t lo = 0;
    while (lo < hz.size() && !(hz[lo] > 0)) ++lo;
    if (lo >= hz.size()) return at;
    std::vector<double> l(hz.size() - lo);
    for (std::size_t i = lo; i < hz.size(); ++i) l[i - lo] = std::log(hz[i]);
    // The points a step of log frequency keeps: a bin, then the next at
    // least a step further on (every bin where they lie sparser).
    auto keep = [&](double step, std::vector<std::size_t>* out) {
      // Each step is measured from the bin last kept, not on a fixed grid, with 1e-12 of slack for
      // rounding. With a step of log 2, bins at 1, 2, 3, 4 and 5 Hz keep 1, 2, 4 and, as the last,
      // 5. Without `out` it only counts.
      std::size_t n = 0;
      double next = l[0];
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i] + 1e-12 >= next || i + 1 == l.size()) {
          ++n;
          if (out) out->push_back(i + lo);
          next = l[i] + step;
        }
      }
      return n;
    };
    // The smallest step that keeps no more than `most`, by bisection.
    double a = 0, b = (l.back() - l[0]) / static_cast<double>(most - 2);
    while (keep(b, nullptr) > most) b *= 2;
    // Step a keeps too many bins (0 keeps them all) and b few enough. b moves only to a step that
    // has passed the count, so the final selection never exceeds `most`.
    for (int k = 0; k < 40; ++k) {
      const double m = (a + b) / 2;
      (keep(m, nullptr) > most ? a : b) = m;
    }
    keep(b, &at);
    return at;
  };
  // Positions past the end of v are skipped, so an empty curve stays empty instead of being read
  // out of range.
  auto take = [](const std::vector<double>& v, const std::vector<std::size_t>& at) {
    std::vector<double> o;
    o.reserve(at.size());
    for (std::size_t i : at)
      if (i < v.size()) o.push_back(v[i]);
    return o;
  };
  // One selection serves all four arrays, so the same index still means the same frequency in
  // each.
  const std::vector<std::size_t> at = pick(f.freq_hz);
  r.freq_hz = take(f.freq_hz, at);
  r.h_db = take(f.h_db, at);
  r.h_deg = take(f.h_deg, at);
  r.coherence = take(f.coherence, at);
  // The bands have their own frequencies, so each channel gets a selection of its own.
  for (LiveChannel* c : {&r.a, &r.b}) {
    const std::vector<std::size_t> b = pick(c->rta_hz);
    c->rta_db = take(c->rta_db, b);
    c->rta_hz = take(c->rta_hz, b);
  }
  if (f.ir.size() > most) {
    // The samples around the peak (the delay found), clamped to the response.
    const long peak = f.delay_samples - f.ir_start;
    // A quarter of the window lies before the peak. With `most` at 1000 and the peak at index 5000
    // of 16384, it runs from 4750 to 5749; a peak at index 100 would give -150 and is clamped to
    // 0.
    long from = std::clamp<long>(peak - static_cast<long>(most) / 4, 0, static_cast<long>(f.ir.size() - most));
    r.ir.assign(f.ir.begin() + from, f.ir.begin() + from + static_cast<long>(most));
    // Moves with the cut, so that the samples keep their place in time.
    r.ir_start = f.ir_start + from;
  }
  return r;
}

// Reads a flat object of exactly one member with a single cursor, i, shared by the lambdas.
// {"avg":"exp:2"} gives avg and exp:2, and {"fft":8192} gives the text 8192.
bool parse_control(const std::string& body, std::string& name, std::string& value, std::string& why) {
  std::size_t i = 0;
  auto ws = [&] {
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
  };
  // Leaves the cursor just past the closing quote. With escapes refused, the first quote met is
  // the closing one.
  auto str = [&](std::string& out) {
    if (i >= body.size() || body[i] != '"') return false;
    ++i;
    out.clear();
    while (i < body.size() && body[i] != '"') {
      const unsigned char c = static_cast<unsigned char>(body[i]);
      // Names and values are plain words: no escapes, no control bytes.
      if (c == '\\' || c < 0x20 || c >= 0x7f) return false;
      out += body[i++];
    }
    if (i >= body.size()) return false;
    ++i;
    return out.size() <= 64;
  };
  ws();
  // The comma expression sets the reason and then returns false; the refusals below use the same
  // form.
  if (i >= body.size() || body[i] != '{') return why = "a control is a JSON object", false;
  ++i;
  ws();
  if (!str(name)) return why = "a control names one member in quotes", false;
  ws();
  if (i >= body.size() || body[i] != ':') return why = "a control's member wants a value", false;
  ++i;
  ws();
  if (i < body.size() && body[i] == '"') {
    if (!str(value)) return why = "a control's value is a short plain string", false;
  } else {
    // Gathers characters a number may contain and leaves the verdict to whole_number. The text is
    // kept, not the double, because control() puts it into an option. A word such as true gathers
    // nothing and is refused.
    const std::size_t from = i;
    while (i < body.size() && (std::isdigit(static_cast<unsigned char>(body[i])) || body[i] == '-' || body[i] == '+' ||
                               body[i] == '.' || body[i] == 'e' || body[i] == 'E'))
      ++i;
    value = body.substr(from, i - from);
    double x = 0;
    if (value.empty() || value.size() > 32 || !whole_number(value, x))
      return why = "a control's value is a string or a number", false;
  }
  ws();
  if (i >= body.size() || body[i] != '}') return why = "a control holds one member", false;
  ++i;
  ws();
  if (i != body.size()) return why = "nothing may follow a control's object", false;
  return true;
}

std::string live_token() {
  unsigned char b[16] = {};
  std::ifstream r("/dev/urandom", std::ios::binary);
  // A short or failed read throws, so no token is ever made from the zeros the buffer starts with.
  if (!r.read(reinterpret_cast<char*>(b), sizeof b)) throw std::runtime_error("no random source for the token");
  std::string t;
  char h[3];
  // Two hex digits per byte make 32 characters, none of which needs escaping in a URL or a cookie.
  for (unsigned char c : b) {
    std::snprintf(h, sizeof h, "%02x", c);
    t += h;
  }
  return t;
}

// Shared between the run loop, which publishes frames and takes controls, and httplib's threads,
// which answer clients. The mutex m guards frame, seq, stopping, args, gen and commands; token and
// port are set before the listening thread starts.
struct LiveServer::Impl {
  httplib::Server svr;
  std::string token;
  std::thread thread;
  int port = 0;

  mutable std::mutex m;
  std::condition_variable cv;
  std::string frame;       // the newest
  unsigned long seq = 0;   // frames published
  bool stopping = false;
  std::vector<std::string> args;
  // Counts accepted option changes, so the run loop can see one without comparing the words.
  // Commands do not raise it.
  unsigned gen = 0;
  std::vector<char> commands;
};

// Registers the handlers before start() opens the port. They capture this, so the object has to
// stay alive until stop() has joined the listening thread.
LiveServer::LiveServer(std::vector<std::string> args, std::string token) : impl_(std::make_unique<Impl>()) {
  impl_->args = std::move(args);
  impl_->token = std::move(token);
  Impl& s = *impl_;
  // Every SSE client holds a thread; 64 of them before new ones wait.
  s.svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
  s.svr.set_payload_max_length(64 * 1024);
  // Runs before any route; Unhandled lets the request go on to its route. A token in the URL is
  // answered with a cookie, so the page's later requests pass without repeating it.
  s.svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    Impl& s = *impl_;
    if (s.token.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string q = req.has_param("token") ? req.get_param_value("token") : std::string();
    const std::string c = cookie_token(req.get_header_value("Cookie"));
    if (same_token(q, s.token) || same_token(c, s.token)) {
      if (!q.empty())
        res.set_header("Set-Cookie", "tyxlive_token=" + s.token + "; Path=/; HttpOnly; SameSite=Strict");
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 403;
    res.set_content("forbidden: this server wants its access token\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  s.svr.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    // Each client's own mark of the last frame sent. It is shared because the provider goes on
    // running after this handler has returned. Starting at 0, it sends a new client the newest
    // frame at once if there is one.
    auto last = std::make_shared<unsigned long>(0);
    res.set_chunked_content_provider("text/event-stream", [this, last](std::size_t, httplib::DataSink& sink) {
      Impl& s = *impl_;
      std::string out;
      {
        std::unique_lock<std::mutex> l(s.m);
        s.cv.wait_for(l, std::chrono::seconds(1), [&] { return s.stopping || s.seq != *last; });
        // Returning false ends the response and frees its thread, which svr.stop() depends on.
        if (s.stopping) return false;
        if (s.seq != *last) {
          *last = s.seq;
          out = "data: " + s.frame + "\n\n";
        }
      }
      // A second without a frame: a comment, so that a stalled stream and a
      // client gone are both seen.
      if (out.empty()) out = ": idle\n\n";
      // Written outside the lock, so a slow client does not hold up publish(). It misses the
      // frames replaced meanwhile, since only the newest is kept.
      return sink.write(out.data(), out.size());
    });
  });
  s.svr.Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
    std::string answer;
    res.status = control(req.get_header_value("Content-Type"), req.body, answer);
    res.set_content(answer, "application/json");
  });
  // httplib tries routes in the order they were added, so this pattern, which matches every path,
  // has to stay after /events. The path is only compared with the asset names and never used as a
  // file name here.
  s.svr.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.path == "/" ? "/index.html" : req.path;
    for (const LiveAsset& a : live_assets()) {
      if (path == a.name) {
        res.set_content(reinterpret_cast<const char*>(a.data), a.size, a.type);
        res.set_header("Cache-Control", "no-store");
        return;
      }
    }
    res.status = 404;
    res.set_content("not found\n", "text/plain");
  });
  s.svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A body over the bound is a bad control like any other.
    if (res.status == 413) {
      res.status = 400;
      res.set_content("{\"ok\":false,\"error\":\"a control is at most 64 KiB\"}", "application/json");
    }
    // Fills in a text only where the handler left none, so the messages set above survive.
    if (res.body.empty()) res.set_content("error " + std::to_string(res.status) + "\n", "text/plain");
  });
}

LiveServer::~LiveServer() { stop(); }

bool LiveServer::start(const std::string& bind, int port, std::string& why) {
  Impl& s = *impl_;
  // Binding happens on the caller's thread, so a port in use is reported at once; only the
  // accepting of clients moves to the new thread.
  if (port == 0) {
    s.port = s.svr.bind_to_any_port(bind);
    if (s.port <= 0) return why = "--bind: cannot listen on " + bind, false;
  } else {
    if (!s.svr.bind_to_port(bind, port)) return why = "--port: cannot listen on " + bind + " port " + std::to_string(port), false;
    s.port = port;
  }
  s.thread = std::thread([&s] { s.svr.listen_after_bind(); });
  return true;
}

int LiveServer::port() const { return impl_->port; }

// The flag is set and the event clients woken before the server is stopped, so their threads can
// finish. A second call, as from the destructor after run() has stopped it, finds no thread to
// join.
void LiveServer::stop() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> l(s.m);
    s.stopping = true;
  }
  s.cv.notify_all();
  s.svr.stop();
  if (s.thread.joinable()) s.thread.join();
}

// The frame and its number change under one lock, so a client never pairs a new number with the
// old text. Waking the clients after the lock is released lets them take it straight away.
void LiveServer::publish(std::string json) {
  {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->frame = std::move(json);
    ++impl_->seq;
  }
  impl_->cv.notify_all();
}

unsigned LiveServer::generation() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->gen;
}
std::vector<std::string> LiveServer::args() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->args;
}
std::vector<char> LiveServer::take_commands() {
  std::lock_guard<std::mutex> l(impl_->m);
  // Empties the list in the same step, so each command is handed out once.
  return std::exchange(impl_->commands, {});
}

int LiveServer::control(const std::string& content_type, const std::string& body, std::string& answer) {
  auto no = [&](const std::string& why) {
    std::string e;
    // The reason may repeat the client's own text, so quotes and backslashes are escaped to keep
    // the answer valid JSON.
    for (char c : why) {
      if (c == '"' || c == '\\') e += '\\';
      e += c;
    }
    answer = "{\"ok\":false,\"error\":\"" + e + "\"}";
    return 400;
  };
  // A prefix test, so that a charset after the type is accepted.
  if (content_type.rfind("application/json", 0) != 0) return no("a control is sent as application/json");
  if (body.size() > 64 * 1024) return no("a control is at most 64 KiB");
  std::string name, value, why;
  if (!parse_control(body, name, value, why)) return no(why);
  Impl& s = *impl_;
  if (name == "command") {
    if (value != "delay" && value != "reset") return no("command: wants delay or reset, not " + value);
    // Only queued here: the engine belongs to the run loop, which applies the command on its next
    // pass.
    std::lock_guard<std::mutex> l(s.m);
    s.commands.push_back(value == "delay" ? 'd' : 'r');
    answer = "{\"ok\":true}";
    return 200;
  }
  if (!is_option(name)) return no("no control named " + name);
  if (name == "log" && value != "on" && value != "off") return no("log: wants on or off, not " + value);
  // Held through the check as well, so that two controls at once cannot both start from the same
  // old words and lose one change.
  std::lock_guard<std::mutex> l(s.m);
  // The options as they would be, checked by the command line's own rules.
  std::vector<std::string> next;
  // The old setting is dropped in either form and the new one added at the end: with --fft=16384
  // and --log held, fft 8192 leaves --log and --fft=8192. For log, off means adding nothing.
  const std::string opt = "--" + name;
  for (const std::string& a : s.args)
    if (a != opt && a.rfind(opt + "=", 0) != 0) next.push_back(a);
  if (name == "log") {
    if (value == "on") next.push_back(opt);
  } else {
    next.push_back(opt + "=" + value);
  }
  std::vector<const char*> argv{"tyxlive"};
  for (const std::string& a : next) argv.push_back(a.c_str());
  LiveOptions o;
  // A refusal returns before args or gen is touched, so the engine goes on with the options it
  // has.
  if (!parse_live_options(static_cast<int>(argv.size()), argv.data(), o, why)) return no(why);
  // Moved only after the parse, because argv points into these strings.
  s.args = std::move(next);
  ++s.gen;
  answer = "{\"ok\":true}";
  return 200;
}
