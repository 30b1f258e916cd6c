#include "platform/net/http_core.h"

#include "platform/net/curl_library.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// Called only where a handle exists, so libcurl is open.
const CurlLibrary& Api() { return *Curl(); }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string LineName(const std::string& line) {
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : line.substr(0, colon);
}

bool HasHeader(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (EqualIgnoringCase(LineName(line), name)) return true;
  return false;
}

// curl drops "Name:" lines; "Name;" is how it sends a header with an empty value.
std::string CurlHeaderLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
  return line.substr(0, colon) + ";";
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { Api().slist_free_all(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { Api().easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { Api().multi_cleanup(multi); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Blanks, control bytes and bytes beyond ASCII go out as %XX, as a browser sends them:
// a URL built with a blank in it still reaches its server, and no byte of it can end
// the request line early.
std::string EscapeUrl(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      escaped += c;
      continue;
    }
    escaped += '%';
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  }
  return escaped;
}

// Every line the caller gave, then blank removals of what curl would add on its own.
Slist BuildHeaderList(const HttpCoreRequest& request) {
  curl_slist* list = nullptr;
  auto append = [&list](const std::string& line) {
    curl_slist* grown = Api().slist_append(list, line.c_str());
    if (grown != nullptr) list = grown;
  };
  for (const std::string& line : request.header_lines) {
    if (LineName(line).empty()) continue;
    append(CurlHeaderLine(line));
  }
  for (const char* added_by_curl : {"Accept", "Expect", "Content-Type", "Proxy-Connection"})
    if (!HasHeader(request.header_lines, added_by_curl)) append(std::string(added_by_curl) + ":");
  return Slist(list);
}

}  // namespace

struct HttpStream::State {
  HttpCoreRequest request;
  std::string url;
  std::string proxy_url;
  Slist headers;
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURL, EasyDeleter> easy;

  std::string raw_headers;
  std::string status_text;
  long status = 0;
  bool headers_final = false;
  // Body bytes received; those before `pending_read` have been read. Reading moves the
  // offset, so a body that arrives far faster than it is read (a decoded one) costs no
  // copying of what is left on every small read.
  std::string pending;
  std::size_t pending_read = 0;
  std::size_t body_bytes = 0;
  bool over_cap = false;
  bool timed_out = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  std::string redirect_url;  // set at the end of a redirect's headers that is to be followed
  int redirects_left = 10;

  // Time-outs count the time spent inside Start and Read, handing out bytes included, but
  // not the reader's pauses between reads.
  Clock::time_point pump_started = Clock::now();
  Clock::duration pumped_before{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0, last_up = 0;
};

namespace {

using State = HttpStream::State;

long StatusCode(const std::string& status_line) {
  const std::size_t space = status_line.find(' ');
  return space == std::string::npos ? 0 : std::strtol(status_line.c_str() + space + 1, nullptr, 10);
}

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool FollowsRedirect(const State& state) {
  return IsRedirect(state.status) && state.request.follow_redirects && state.redirects_left > 0 &&
         !HeaderValue(state.raw_headers, "Location").empty();
}

std::size_t Unread(const State& state) { return state.pending.size() - state.pending_read; }

// The time counted so far, the current call included.
long CountedMs(const State& state) {
  const Clock::duration counted = state.pumped_before + (Clock::now() - state.pump_started);
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(counted).count());
}

// The absolute address a Location names, taken relative to the address that gave it;
// empty unless it is an http:// or https:// address.
std::string ResolveLocation(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(Api().url(), Api().url_cleanup);
  if (!url || Api().url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::string();
  if (Api().url_set(url.get(), CURLUPART_URL, EscapeUrl(location).c_str(), 0) != CURLUE_OK) return std::string();
  char* scheme = nullptr;
  char* resolved = nullptr;
  std::string result;
  if (Api().url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      Api().url_get(url.get(), CURLUPART_URL, &resolved, 0) == CURLUE_OK &&
      (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0))
    result = resolved;
  Api().free(scheme);
  Api().free(resolved);
  return result;
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* state = static_cast<State*>(context);
  const size_t bytes = size * count;
  if (!state->headers_final) return bytes;  // the body of a redirect
  if (state->body_bytes + bytes > state->request.body_cap) {
    state->over_cap = true;
    return 0;
  }
  state->body_bytes += bytes;
  if (state->pending_read == state->pending.size()) {
    state->pending.clear();
    state->pending_read = 0;
  }
  state->pending.append(data, bytes);
  return bytes;
}

// A new status line starts a new reply: only the last one's headers are kept.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* state = static_cast<State*>(context);
  const size_t bytes = size * count;
  const std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    state->raw_headers.clear();
    state->status = StatusCode(line);
    const std::size_t code_start = line.find(' ');
    const std::size_t text_start = code_start == std::string::npos ? std::string::npos : line.find(' ', code_start + 1);
    std::string text = text_start == std::string::npos ? std::string() : line.substr(text_start + 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    state->status_text = text;
  }
  if (state->raw_headers.size() + bytes > 1024 * 1024) return 0;
  state->raw_headers += line;
  if (line != "\r\n" && line != "\n") return bytes;
  if (state->status >= 100 && state->status < 200) return bytes;  // an interim reply: more follow
  if (!FollowsRedirect(*state)) {
    state->headers_final = true;
    return bytes;
  }
  state->redirect_url = ResolveLocation(state->url, HeaderValue(state->raw_headers, "Location"));
  // A Location that names no web address: this reply is the last.
  if (state->redirect_url.empty()) state->headers_final = true;
  return bytes;
}

int OnProgress(void* context, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  auto* state = static_cast<State*>(context);
  if (state->request.cancel != nullptr && state->request.cancel->load()) return 1;
  const Clock::time_point now = Clock::now();
  const HttpTimeouts& timeouts = state->request.timeouts;
  if (CountedMs(*state) > timeouts.total_ms) {
    state->timed_out = true;
    return 1;
  }
  if (down != state->last_down || up != state->last_up) {
    state->last_down = down;
    state->last_up = up;
    state->last_activity = now;
    return 0;
  }
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - state->last_activity);
  const long allowed_ms = up < up_total ? timeouts.send_idle_ms : timeouts.idle_ms;
  return idle.count() > allowed_ms ? 1 : 0;
}

void SetMethodAndBody(CURL* easy, const HttpCoreRequest& request) {
  if (request.send_body) {
    Api().easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    Api().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (request.method != "POST") Api().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    return;
  }
  Api().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  if (request.method == "HEAD") Api().easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (request.method != "GET") Api().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

void SetConnection(CURL* easy, const std::string& url, const HttpCoreRequest& request, const std::string& proxy_url) {
  Api().easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Only the web: a URL cannot make the layer read files or speak other protocols.
  Api().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Api().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, not by curl, which would repeat the caller's header lines
  // (a Content-Length among them) on the GET that a 302 turns a POST into.
  Api().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  Api().easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  Api().easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Api().easy_setopt(easy, CURLOPT_PROXY, proxy_url.c_str());
  Api().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connect_ms);
  if (!request.user_agent.empty()) Api().easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
}

// Runs the transfer until `ready` holds or the transfer ends.
template <class Ready>
void Pump(State& state, Ready ready) {
  state.last_activity = Clock::now();  // a pause of the reader is not a silent server
  while (!state.done && !ready()) {
    int running = 0;
    Api().multi_perform(state.multi.get(), &running);
    int queued = 0;
    while (CURLMsg* message = Api().multi_info_read(state.multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      state.done = true;
      state.result = message->data.result;
    }
    if (state.done || ready()) break;
    Api().multi_poll(state.multi.get(), nullptr, 0, 50, nullptr);
  }
}

// Counts the time of one Start or Read from construction to destruction.
class CountedCall {
 public:
  explicit CountedCall(State& state) : state_(state) { state_.pump_started = Clock::now(); }
  ~CountedCall() { state_.pumped_before += Clock::now() - state_.pump_started; }
  CountedCall(const CountedCall&) = delete;
  CountedCall& operator=(const CountedCall&) = delete;

 private:
  State& state_;
};


std::string OriginOf(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::size_t path = url.find_first_of("/?#", scheme_end + 3);
  std::string origin = url.substr(0, path);
  for (char& c : origin)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return origin;
}

// The request that a redirect asks for, as browsers make it: 301 and 302 turn a POST into
// a GET and 303 turns anything but HEAD into one, without body, Content-Length or
// Content-Type; 307 and 308 repeat method and body. Credentials stay with their origin.
void RedirectRequest(HttpCoreRequest& request, long status, const std::string& from, const std::string& to) {
  const bool post = EqualIgnoringCase(request.method, "POST");
  const bool head = EqualIgnoringCase(request.method, "HEAD");
  const bool becomes_get = (status == 303 && !head) || ((status == 301 || status == 302) && post);
  const bool other_origin = OriginOf(from) != OriginOf(to);
  std::vector<std::string> kept;
  for (const std::string& line : request.header_lines) {
    const std::string name = LineName(line);
    if (becomes_get && (EqualIgnoringCase(name, "Content-Length") || EqualIgnoringCase(name, "Content-Type")))
      continue;
    if (other_origin && (EqualIgnoringCase(name, "Authorization") || EqualIgnoringCase(name, "Cookie")))
      continue;
    kept.push_back(line);
  }
  request.header_lines = std::move(kept);
  request.url = to;
  if (!becomes_get) return;
  request.method = "GET";
  request.body.clear();
  request.send_body = false;
}

}  // namespace

namespace {

// Sets every option of the exchange on the easy handle, for the first request and again
// for each redirect.
void Configure(State& state) {
  state.url = EscapeUrl(state.request.url);
  state.headers = BuildHeaderList(state.request);
  CURL* easy = state.easy.get();
  SetConnection(easy, state.url, state.request, state.proxy_url);
  SetMethodAndBody(easy, state.request);
  Api().easy_setopt(easy, CURLOPT_HTTPHEADER, state.headers.get());
  Api().easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  Api().easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  Api().easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  Api().easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  Api().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  Api().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  Api().easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
}

// Leaves the redirect's transfer and sets up the request it points to.
bool FollowRedirect(State& state) {
  Api().multi_remove_handle(state.multi.get(), state.easy.get());
  const std::string target = state.redirect_url;
  RedirectRequest(state.request, state.status, state.url, target);
  state.redirect_url.clear();
  --state.redirects_left;
  state.raw_headers.clear();
  state.status = 0;
  state.status_text.clear();
  state.last_down = state.last_up = 0;
  state.result = CURLE_OK;
  Api().easy_reset(state.easy.get());
  Configure(state);
  return Api().multi_add_handle(state.multi.get(), state.easy.get()) == CURLM_OK;
}

}  // namespace

HttpStream::HttpStream(HttpCoreRequest request) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.request = std::move(request);
  state.proxy_url = state.request.proxy.empty() ? std::string() : "http://" + state.request.proxy;
  if (Curl() != nullptr) {
    state.multi.reset(Api().multi_init());
    state.easy.reset(Api().easy_init());
  }
  if (!state.multi || !state.easy) {
    state.done = true;
    state.result = CURLE_FAILED_INIT;
    return;
  }
  Configure(state);
}

HttpStream::~HttpStream() {
  if (state_->multi && state_->easy) Api().multi_remove_handle(state_->multi.get(), state_->easy.get());
}

bool HttpStream::Start() {
  State& state = *state_;
  if (state.done) return false;
  CountedCall counted(state);
  if (Api().multi_add_handle(state.multi.get(), state.easy.get()) != CURLM_OK) {
    state.done = true;
    state.result = CURLE_FAILED_INIT;
    return false;
  }
  for (;;) {
    Pump(state, [&state] { return state.headers_final || !state.redirect_url.empty(); });
    if (state.redirect_url.empty() || state.timed_out) break;
    state.done = false;
    if (!FollowRedirect(state)) {
      state.done = true;
      state.result = CURLE_FAILED_INIT;
      break;
    }
  }
  return state.headers_final;
}

std::size_t HttpStream::Read(void* buffer, std::size_t wanted) {
  State& state = *state_;
  if (!state.headers_final || wanted == 0 || state.timed_out) return 0;
  CountedCall counted(state);
  // Bytes already received are held to the total time-out as well as those still coming.
  if (CountedMs(state) > state.request.timeouts.total_ms) {
    state.timed_out = true;
    return 0;
  }
  Pump(state, [&state, wanted] { return Unread(state) >= wanted || state.timed_out; });
  const std::size_t count = wanted < Unread(state) ? wanted : Unread(state);
  std::memcpy(buffer, state.pending.data() + state.pending_read, count);
  state.pending_read += count;
  if (state.pending_read > (1u << 20) && state.pending_read > state.pending.size() / 2) {
    state.pending.erase(0, state.pending_read);  // now and then, so the copying stays linear
    state.pending_read = 0;
  }
  return count;
}

bool HttpStream::Failed() const {
  const State& state = *state_;
  return !state.headers_final || state.over_cap || state.timed_out ||
         (state.done && state.result != CURLE_OK && Unread(state) == 0);
}

bool HttpStream::Complete() const {
  const State& state = *state_;
  return state.headers_final && state.done && state.result == CURLE_OK && !state.over_cap && !state.timed_out &&
         Unread(state) == 0;
}

long HttpStream::Status() const { return state_->status; }
const std::string& HttpStream::StatusText() const { return state_->status_text; }
const std::string& HttpStream::RawHeaders() const { return state_->raw_headers; }

HttpCoreReply PerformHttp(const HttpCoreRequest& request) {
  HttpStream stream(request);
  if (!stream.Start()) return HttpCoreReply();
  HttpCoreReply reply;
  // Room for the length the server gives, within the cap: a large body is not copied as it grows.
  const std::string length = HeaderValue(stream.RawHeaders(), "Content-Length");
  const unsigned long long expected = std::strtoull(length.c_str(), nullptr, 10);
  if (expected > 0 && expected <= request.body_cap) reply.body.reserve(static_cast<std::size_t>(expected));
  char piece[16384];
  while (const std::size_t got = stream.Read(piece, sizeof(piece))) reply.body.insert(reply.body.end(), piece, piece + got);
  if (!stream.Complete()) return HttpCoreReply();
  reply.received = true;
  reply.status = stream.Status();
  reply.status_text = stream.StatusText();
  reply.raw_headers = stream.RawHeaders();
  return reply;
}

std::string HeaderValue(const std::string& raw_headers, const std::string& name) {
  // Lines end in CR LF, or in a bare LF from a careless server.
  std::size_t start = 0;
  while (start < raw_headers.size()) {
    std::size_t end = raw_headers.find('\n', start);
    if (end == std::string::npos) end = raw_headers.size();
    std::string line = raw_headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (EqualIgnoringCase(LineName(line), name)) {
      const std::size_t value = line.find_first_not_of(" \t", line.find(':') + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace net
