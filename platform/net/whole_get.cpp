#include "platform/net/http_core.h"
#include "platform/net/net.h"

ByteSet HttpGetWhole(const Text& url) {
  net::HttpCoreRequest request;
  request.url = url;
  // Start-up makes three of these in a row before the window shows: a host that never
  // answers a connect must cost seconds, not half a minute. 4 s still allows two SYN
  // retries on a lossy line.
  request.timeouts = {4000, 10000, 10000, 30000};
  net::HttpCoreReply reply = net::PerformHttp(request);
  return reply.received ? std::move(reply.body) : ByteSet();
}
