/*
 * Turns an HttpExchange into a core request, runs it to the end in PerformHttp and reshapes the
 * reply for the caller; a failed exchange gives a reply with received false.
 */
#include <algorithm>

#include "platform/net/http_core.h"
#include "platform/net/net.h"

namespace net {

HttpExchangeReply SendHttpExchange(const HttpExchange& exchange) {
  HttpCoreRequest request;
  request.method = exchange.method;
  request.url = exchange.url;
  for (const HttpHeader& header : exchange.headers) request.header_lines.push_back(header.name + ": " + header.value);
  request.body = exchange.body;
  request.send_body = exchange.send_body;
  request.cancel = exchange.cancel;
  // A limit of 5000 lowers the connect and idle waits from 18000 to 5000 as well; 0 keeps the
  // defaults.
  if (exchange.total_ms > 0) {
    request.timeouts.total_ms = exchange.total_ms;
    request.timeouts.connect_ms = std::min(request.timeouts.connect_ms, exchange.total_ms);
    request.timeouts.idle_ms = std::min(request.timeouts.idle_ms, exchange.total_ms);
  }
  HttpCoreReply core = PerformHttp(request);

  HttpExchangeReply reply;
  if (!core.received) return reply;
  reply.received = true;
  reply.status = static_cast<int>(core.status);
  reply.status_text = core.status_text;
  // Skips the status line: "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" leaves "A: b\r\n\r\n".
  const std::size_t first_line_end = core.raw_headers.find("\r\n");
  reply.raw_headers = first_line_end == std::string::npos ? std::string() : core.raw_headers.substr(first_line_end + 2);
  reply.body = std::move(core.body);
  return reply;
}

}  // namespace net
