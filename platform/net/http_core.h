// The one libcurl exchange behind the whole-URL GET, WinINet and the XMLHTTP transport.
// Internal to platform/net and platform/ole; the system's own code uses net.h and wininet.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/types.h"

namespace net {

struct HttpTimeouts {
  long connect_ms = 18000;
  long idle_ms = 18000;       // waiting this long for a byte of the reply ends the exchange
  long send_idle_ms = 18000;  // the same while the request body is still going out
  long total_ms = 120000;    // a server trickling bytes cannot hold the caller forever
};

// A reply body larger than this is refused: the exchange then counts as failed.
constexpr std::size_t kBodyCap = 64u * 1024u * 1024u;

struct HttpCoreRequest {
  std::string method = "GET";  // sent exactly as given
  std::string url;             // http:// or https:// only
  std::vector<std::string> header_lines;  // "Name: value", in the order they are sent
  std::string body;
  bool send_body = false;
  std::string user_agent;  // empty: no User-Agent line
  std::string proxy;       // "host:port"; empty: direct, whatever the environment says
  HttpTimeouts timeouts;
  std::size_t body_cap = kBodyCap;
  bool follow_redirects = true;  // up to ten; 301/302/303 may turn the request into a GET
  // Set by another thread to end the exchange at once (a browser load that was superseded).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpCoreReply {
  bool received = false;  // a whole reply arrived (any status)
  long status = 0;
  std::string status_text;
  std::string raw_headers;  // status line and header lines of the final reply, CRLF each, blank line last
  ByteSet body;
};

// One exchange pulled by its reader: the transfer runs only inside Start and Read, so a
// reader that stops between pieces (to let the GUI work) holds nothing but the socket.
// The time-outs count all time inside Start and Read, bytes already received handed out
// included, and none of the reader's pauses between them. Redirects are followed inside
// Start, as a browser follows them (see RedirectRequest in the source).
class HttpStream {
 public:
  explicit HttpStream(HttpCoreRequest request);
  ~HttpStream();
  HttpStream(const HttpStream&) = delete;
  HttpStream& operator=(const HttpStream&) = delete;

  // Sends the request and waits for the final reply's headers; false when none came.
  bool Start();
  // Up to `wanted` more body bytes, waiting for them; 0 at the end of the body or on failure.
  std::size_t Read(void* buffer, std::size_t wanted);
  bool Failed() const;    // cut off, timed out, over the cap, or no reply at all
  bool Complete() const;  // the whole reply arrived and every byte was read

  long Status() const;
  const std::string& StatusText() const;
  const std::string& RawHeaders() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The whole exchange at once.
HttpCoreReply PerformHttp(const HttpCoreRequest& request);

// The value of the first header called name (ignoring case) in CRLF raw headers; empty if none.
std::string HeaderValue(const std::string& raw_headers, const std::string& name);

}  // namespace net
