// The runtime's whole-URL GET and the transport behind the XMLHTTP objects.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/runtime/types.h"

// GETs url and gives the body of a 2xx reply, whatever it holds (an HTML page included).
// The empty byte set for a failed fetch: an error status (4xx, 5xx), a redirect that is
// not followed (no Location, or more than ten), or no whole reply at all: refused, unknown
// host, 4 s to connect, 10 s without a byte, 30 s in all, or a body over 64 MB.
// Redirects are followed; only http:// and https:// URLs are fetched.
ByteSet HttpGetWhole(const Text& url);

namespace net {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpExchange {
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;
  bool send_body = false;
  const std::atomic<bool>* cancel = nullptr;  // set by another thread: the exchange ends at once
  long total_ms = 0;                          // when not 0, the exchange ends after this long
};

struct HttpExchangeReply {
  bool received = false;
  int status = 0;
  std::string status_text;
  std::string raw_headers;  // header lines of the reply, CRLF each, without the status line
  ByteSet body;
};

// One synchronous request with 18 s connect and idle time-outs and the 64 MB cap.
HttpExchangeReply SendHttpExchange(const HttpExchange& exchange);

}  // namespace net
