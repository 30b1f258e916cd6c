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
  HttpCoreReply core = PerformHttp(request);

  HttpExchangeReply reply;
  if (!core.received) return reply;
  reply.received = true;
  reply.status = static_cast<int>(core.status);
  reply.status_text = core.status_text;
  const std::size_t first_line_end = core.raw_headers.find("\r\n");
  reply.raw_headers = first_line_end == std::string::npos ? std::string() : core.raw_headers.substr(first_line_end + 2);
  reply.body = std::move(core.body);
  return reply;
}

}  // namespace net
