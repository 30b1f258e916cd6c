/*
 * Carries the session, connection and request handles of the WinINet calls over net::HttpStream.
 * Each open call copies its parent's settings into a new entry of one shared table and gives back
 * a key; later calls turn that key into the entry again. HttpSendRequestA builds the URL and the
 * exchange from the request's own copy and keeps the stream once headers are in. InternetReadFile
 * and HttpQueryInfoA work from that stream, so they fail until a send has succeeded.
 */
#include "platform/net/wininet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/http_core.h"

namespace {

enum class HandleKind { Session, Connection, Request };

// Settings pass down by copy, so closing a parent never disturbs a child.
struct InternetHandle {
  // Set by the call that opens the handle; FindHandle compares it, so a session passed where a
  // request is due is refused.
  HandleKind kind = HandleKind::Session;
  std::string agent;
  std::string proxy;
  net::HttpTimeouts timeouts;
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  std::string method;
  // Begins with '/' once HttpOpenRequestA has run, because the URL puts it straight after the
  // port.
  std::string path;
  bool secure = false;
  bool follow_redirects = true;
  std::shared_ptr<net::HttpStream> reply;  // set once a reply's headers are in
};

// The lock covers the map and the serial counter, not the settings inside a handle: those are read
// and written after the lookup has released it.
struct HandleTable {
  std::mutex lock;
  std::map<HINTERNET, std::shared_ptr<InternetHandle>> handles;
  std::uintptr_t next_serial = 1;
};

HandleTable& Table() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* table = new HandleTable;
  return *table;
}

// Handles are serial numbers never handed out twice, so a stale one finds nothing.
HINTERNET AddHandle(std::shared_ptr<InternetHandle> handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Serial 1 gives 0x14 and serial 2 gives 0x24. Starting at 1 and setting a low bit keeps a key
  // from being null, which callers take as failure.
  auto key = reinterpret_cast<HINTERNET>((table.next_serial++ << 4) | 4);
  table.handles[key] = std::move(handle);
  return key;
}

// Gives a shared reference, so a handle closed by another thread in mid-call lives until this call
// lets go of it. Null for an unknown key or another kind.
std::shared_ptr<InternetHandle> FindHandle(HINTERNET key, HandleKind kind) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.handles.find(key);
  if (found == table.handles.end() || found->second->kind != kind) return nullptr;
  return found->second;
}

// For InternetSetOptionA, which takes a session, a connection or a request alike.
std::shared_ptr<InternetHandle> FindAnyHandle(HINTERNET key) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.handles.find(key);
  return found == table.handles.end() ? nullptr : found->second;
}

std::string TextOrEmpty(LPCSTR text) { return text == nullptr ? std::string() : std::string(text); }

// From a proxy list such as "http=host:port https=other:1": the HTTP entry, or an entry
// that names no scheme.
std::string HttpProxyOf(const std::string& list) {
  // Holds the first entry without a scheme while the scan goes on, since a later "http=" entry
  // wins over it. In "https=other:1 plain:8080" the first entry is passed over for its '=' and
  // "plain:8080" is returned.
  std::string fallback;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of(" ;", start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    start = end + 1;
    // Two separators in a row, as in "; ", leave an empty piece between them.
    if (entry.empty()) continue;
    if (entry.rfind("http://", 0) == 0) entry = entry.substr(7);
    if (entry.rfind("http=", 0) == 0) return entry.substr(5);
    if (entry.find('=') == std::string::npos && fallback.empty()) fallback = entry;
  }
  return fallback;
}

// The caller's block of "Name: value\r\n" lines, split into lines.
std::vector<std::string> HeaderLines(LPCSTR headers, DWORD length) {
  std::vector<std::string> lines;
  if (headers == nullptr) return lines;
  // With an explicit length the block need not end in a zero byte, so exactly that many bytes are
  // taken.
  const std::string block = length == static_cast<DWORD>(-1) ? std::string(headers) : std::string(headers, length);
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\n', start);
    // A last line without a line break still counts.
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are dropped: one sent among the headers would end the header section early. The
    // blank line closing a reply's raw headers goes the same way.
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The text a query level asks for; false when the reply does not have it.
bool QueryText(const net::HttpStream& reply, DWORD level, std::string& text) {
  const std::string& raw = reply.RawHeaders();
  switch (level) {
    case HTTP_QUERY_RAW_HEADERS_CRLF: text = raw; return true;
    // Each line ends in a zero byte and one more closes the list: "A\r\nB\r\n\r\n" becomes A, 0,
    // B, 0, 0.
    case HTTP_QUERY_RAW_HEADERS: {
      text.clear();
      for (const std::string& line : HeaderLines(raw.c_str(), static_cast<DWORD>(raw.size()))) {
        text += line;
        text += '\0';
      }
      text += '\0';
      return true;
    }
    case HTTP_QUERY_STATUS_CODE: text = std::to_string(reply.Status()); return true;
    case HTTP_QUERY_STATUS_TEXT: text = reply.StatusText(); return true;
    case HTTP_QUERY_CONTENT_TYPE: text = net::HeaderValue(raw, "Content-Type"); break;
    case HTTP_QUERY_CONTENT_LENGTH: text = net::HeaderValue(raw, "Content-Length"); break;
    case HTTP_QUERY_LOCATION: text = net::HeaderValue(raw, "Location"); break;
    default: return false;
  }
  // Only the header lookups get here. HeaderValue gives an empty string for a missing header, so
  // one present but empty also counts as not found.
  return !text.empty();
}

}  // namespace

HINTERNET WINAPI InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR, DWORD) {
  auto session = std::make_shared<InternetHandle>();
  session->agent = TextOrEmpty(lpszAgent);
  if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
    session->proxy = HttpProxyOf(TextOrEmpty(lpszProxy));
    // A proxy was asked for but the list names none for HTTP. An empty proxy means a direct
    // connection, so opening the session fails instead of going around the proxy.
    if (session->proxy.empty()) return nullptr;
  }
  return AddHandle(std::move(session));
}

HINTERNET WINAPI InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort, LPCSTR,
                                  LPCSTR, DWORD dwService, DWORD, DWORD_PTR) {
  std::shared_ptr<InternetHandle> session = FindHandle(hInternet, HandleKind::Session);
  if (!session || dwService != INTERNET_SERVICE_HTTP) return nullptr;
  const std::string host = TextOrEmpty(lpszServerName);
  // The host is pasted into the URL as it stands: a '/' would start the path early and an '@'
  // would turn the text before it into user information.
  if (host.empty() || host.find_first_of("/@ \r\n") != std::string::npos) return nullptr;
  auto connection = std::make_shared<InternetHandle>(*session);
  connection->kind = HandleKind::Connection;
  connection->host = host;
  // Port 0 becomes 80 here, before HttpOpenRequestA learns whether the request is secure; for
  // HTTPS on its usual port the caller passes 443.
  connection->port = nServerPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : nServerPort;
  return AddHandle(std::move(connection));
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR, LPCSTR,
                                  LPCSTR*, DWORD dwFlags, DWORD_PTR) {
  std::shared_ptr<InternetHandle> connection = FindHandle(hConnect, HandleKind::Connection);
  if (!connection) return nullptr;
  auto request = std::make_shared<InternetHandle>(*connection);
  request->kind = HandleKind::Request;
  request->method = lpszVerb == nullptr || *lpszVerb == 0 ? "GET" : lpszVerb;
  request->path = TextOrEmpty(lpszObjectName);
  // "index.htm" becomes "/index.htm" and an empty name becomes "/". The empty test comes first so
  // that the first character is there to look at.
  if (request->path.empty() || request->path[0] != '/') request->path = "/" + request->path;
  request->secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
  request->follow_redirects = (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  return AddHandle(std::move(request));
}

BOOL WINAPI InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  std::shared_ptr<InternetHandle> handle = FindAnyHandle(hInternet);
  if (!handle || lpBuffer == nullptr || dwBufferLength < sizeof(DWORD)) return FALSE;
  DWORD milliseconds = 0;
  // Copied bytewise, as the caller's buffer need not be aligned for a DWORD.
  std::memcpy(&milliseconds, lpBuffer, sizeof(DWORD));
  // No time-out at all would let a silent server hold the program: 0 keeps the current one.
  if (milliseconds == 0) return TRUE;
  // A long has 32 bits on Windows, so 0xFFFFFFFF would turn negative; it is held at 0x7FFFFFFF,
  // about 24 days.
  const long value = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(milliseconds);
  // INTERNET_OPTION_SEND_TIMEOUT and INTERNET_OPTION_RECEIVE_TIMEOUT share the values 5 and 6 with
  // the CONTROL names, so they land in the same cases. No option reaches total_ms, which still
  // ends the exchange.
  switch (dwOption) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: handle->timeouts.connect_ms = value; return TRUE;
    case INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: handle->timeouts.idle_ms = value; return TRUE;
    case INTERNET_OPTION_CONTROL_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: handle->timeouts.send_idle_ms = value; return TRUE;
    default: return FALSE;
  }
}

BOOL WINAPI HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                             DWORD dwOptionalLength) {
  std::shared_ptr<InternetHandle> request = FindHandle(hRequest, HandleKind::Request);
  if (!request) return FALSE;
  net::HttpCoreRequest exchange;
  exchange.method = request->method;
  exchange.url = std::string(request->secure ? "https://" : "http://") + request->host + ":" +
                 std::to_string(request->port) + request->path;
  exchange.header_lines = HeaderLines(lpszHeaders, dwHeadersLength);
  if (lpOptional != nullptr && dwOptionalLength > 0) {
    exchange.body.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
    exchange.send_body = true;
  }
  exchange.user_agent = request->agent;
  exchange.proxy = request->proxy;
  exchange.timeouts = request->timeouts;
  exchange.follow_redirects = request->follow_redirects;
  // Dropped before the new attempt, so after a failed send reads and queries fail too instead of
  // serving the previous reply.
  request->reply.reset();
  auto reply = std::make_shared<net::HttpStream>(std::move(exchange));
  // Any status counts as success here, 404 included; the caller learns it through HttpQueryInfoA.
  if (!reply->Start()) return FALSE;
  request->reply = std::move(reply);
  return TRUE;
}

BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                             LPDWORD lpdwNumberOfBytesRead) {
  // Zeroed before the checks, so a refused call leaves no old count behind.
  if (lpdwNumberOfBytesRead != nullptr) *lpdwNumberOfBytesRead = 0;
  std::shared_ptr<InternetHandle> request = FindHandle(hFile, HandleKind::Request);
  if (!request || !request->reply || lpdwNumberOfBytesRead == nullptr) return FALSE;
  if (lpBuffer == nullptr && dwNumberOfBytesToRead > 0) return FALSE;
  // Bytes that came before a break are still handed over with TRUE; the failure shows on a call
  // that gets none.
  const std::size_t count = request->reply->Read(lpBuffer, dwNumberOfBytesToRead);
  *lpdwNumberOfBytesRead = static_cast<DWORD>(count);
  // A transfer that breaks off ends the body with a failed read, as a dropped line does.
  return count > 0 || !request->reply->Failed() ? TRUE : FALSE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                           LPDWORD) {
  std::shared_ptr<InternetHandle> request = FindHandle(hRequest, HandleKind::Request);
  if (!request || !request->reply || lpdwBufferLength == nullptr) return FALSE;
  std::string text;
  // The high bits carry flags. Status code with the number flag is 0x20000013, and the mask leaves
  // 0x13, which is 19.
  if (!QueryText(*request->reply, dwInfoLevel & 0x0000FFFF, text)) return FALSE;

  if ((dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) != 0) {
    if (*lpdwBufferLength < sizeof(DWORD) || lpBuffer == nullptr) {
      *lpdwBufferLength = sizeof(DWORD);
      return FALSE;
    }
    // "200" becomes 200; text that does not begin with a number gives 0.
    const DWORD number = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
    std::memcpy(lpBuffer, &number, sizeof(DWORD));
    *lpdwBufferLength = sizeof(DWORD);
    return TRUE;
  }
  // The size needed counts the terminator and the size reported on success does not: for "200" a
  // buffer of 3 is refused with 4 as the answer, and a buffer of 4 succeeds and reports 3.
  if (lpBuffer == nullptr || *lpdwBufferLength < text.size() + 1) {
    *lpdwBufferLength = static_cast<DWORD>(text.size() + 1);
    return FALSE;
  }
  // Copied by length, because the raw header list has zero bytes inside it.
  std::memcpy(lpBuffer, text.data(), text.size());
  static_cast<char*>(lpBuffer)[text.size()] = '\0';
  *lpdwBufferLength = static_cast<DWORD>(text.size());
  return TRUE;
}

BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Removes only the table's reference; a call still using the handle holds its own. Closing twice
  // finds nothing to erase and gives FALSE.
  return table.handles.erase(hInternet) == 1 ? TRUE : FALSE;
}
