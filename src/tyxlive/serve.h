// tyxlive --serve: the page and the engine's frames over HTTP. Frames go out
// as server-sent events (each client sees only the newest one it can take:
// a slow client skips frames, nothing queues), controls come in as small
// JSON POSTs checked by the same rules as the command line.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tyxlive/engine.h"

// The page's files, bundled into the binary at build time: exact names to
// their bytes. Nothing else is ever served.
struct LiveAsset {
  const char* name;  // "/index.html"
  const char* type;  // its content type
  const unsigned char* data;
  std::size_t size;
};
const std::vector<LiveAsset>& live_assets();

// A frame cut down to what the page draws: at most `most` points on each
// frequency trace (bins picked evenly on a log axis, so their values stay the
// engine's own) and the impulse response's `most` samples around its peak.
LiveFrame live_reduce(const LiveFrame& f, std::size_t most = 2000);

// A control from the page: a JSON object of one member whose value is a
// string or a number, e.g. {"fft":4096} or {"avg":"fifo:8"}. Returns false
// with why for anything else.
bool parse_control(const std::string& body, std::string& name, std::string& value, std::string& why);

// A random token of 32 hex digits from the system's random source.
std::string live_token();

class LiveServer {
 public:
  // args: the command line's options (the engine's own), kept as the base
  // of every control; token empty: no token asked for.
  LiveServer(std::vector<std::string> args, std::string token);
  ~LiveServer();
  // Binds and starts answering in threads of its own; false with why.
  bool start(const std::string& bind, int port, std::string& why);
  int port() const;
  void stop();

  // The newest frame as the page's JSON.
  void publish(std::string json);

  // From the stream's loop: the options when a control changed them (the
  // generation moved), and the one-shot commands (d: the delay, r: the Leq).
  unsigned generation() const;
  std::vector<std::string> args() const;
  std::vector<char> take_commands();

  // Answers one control (the HTTP status and its body): 200, or 400 with
  // nothing changed.
  int control(const std::string& content_type, const std::string& body, std::string& answer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
