#include "platform/net/http_core.h"
#include "platform/net/net.h"

ByteSet HttpGetWhole(const Text& url) {
  net::HttpCoreRequest request;
  request.url = url;
  request.timeouts = {10000, 15000, 15000, 30000};
  net::HttpCoreReply reply = net::PerformHttp(request);
  return reply.received ? std::move(reply.body) : ByteSet();
}
