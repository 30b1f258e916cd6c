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
  // An error page or a redirect that leads nowhere is no text of the resource asked for.
  const bool fetched = reply.received && reply.status >= 200 && reply.status < 300;
  return fetched ? std::move(reply.body) : ByteSet();
}
