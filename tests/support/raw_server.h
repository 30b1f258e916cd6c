// A loopback HTTP server for tests. It records each request's bytes (headers and body) and
// answers either through a responder given by the test, which writes raw bytes, or from a
// table of fixed replies by path. Header-only so any test folder can include it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// A fixed reply of the path table.
struct Reply {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  bool hang = false;          // take the request, never answer
  std::string extra_headers;  // "Name: value\r\n" lines
};

inline Reply Page(std::string body, int status = 200, std::string content_type = "text/html") {
  Reply reply;
  reply.status = status;
  reply.content_type = std::move(content_type);
  reply.body = std::move(body);
  return reply;
}

inline Reply Hang() {
  Reply reply;
  reply.hang = true;
  return reply;
}

// "HTTP/1.1 <status>" with a Content-Length and the body.
inline std::string HttpReply(const std::string& body, const std::string& status = "200 OK",
                             const std::string& extra_headers = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra_headers +
         "Connection: close\r\n\r\n" + body;
}

class RawServer {
 public:
  // Writes a reply on the connection; the request arrives whole (headers and body).
  // Responders run one at a time, in the order the requests were read.
  using Responder = std::function<void(RawServer& server, int connection, const std::string& request)>;

  // Answers from the path table (Serve); a path not in it gets a 404 page.
  RawServer() { Listen(); }
  explicit RawServer(Responder responder) : responder_(std::move(responder)) { Listen(); }

  // A fixed reply, written whole, whatever was asked.
  static RawServer Answering(std::string reply) {
    return RawServer([reply](RawServer&, int connection, const std::string&) { WriteAll(connection, reply); });
  }

  ~RawServer() {
    stopping_ = true;
    acceptor_.join();
    close(listener_);
    std::list<Worker> workers;
    {
      std::lock_guard<std::mutex> guard(lock_);
      workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
  }
  RawServer(RawServer&&) = delete;

  void Serve(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    replies_[path] = std::move(reply);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }
  std::string LastRequest() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_.empty() ? std::string() : requests_.back();
  }
  void ForgetRequests() {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.clear();
  }
  // Connection threads not yet joined: those still answering, and at most a few just done.
  std::size_t LiveWorkers() {
    std::lock_guard<std::mutex> guard(lock_);
    return workers_.size();
  }
  bool Stopping() const { return stopping_; }
  // Connections to hanging paths that the client has not closed yet.
  int OpenHangs() const { return open_hangs_; }

  // A port with nothing listening on it, for refused connections.
  static int ClosedPort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
  }

  static bool WriteAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t now = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (now <= 0) return false;
      sent += static_cast<std::size_t>(now);
    }
    return true;
  }

  // Holds the connection open without answering until the server stops.
  void WaitUntilStopped() {
    while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Holds the connection open without answering until the client closes it or the server stops.
  void HoldUntilClosed(int connection) {
    char ignored[4096];
    while (!stopping_) {
      pollfd waiting{connection, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      if (recv(connection, ignored, sizeof(ignored), 0) <= 0) return;
    }
  }

 private:
  void Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 16);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  // Each connection on its own thread, so that one that hangs holds up no other. Finished
  // threads are joined as the loop goes: a long-lived server must not pile up their stacks.
  void Accept() {
    while (!stopping_) {
      JoinFinished();
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::lock_guard<std::mutex> guard(lock_);
      Worker& worker = workers_.emplace_back();
      worker.thread = std::thread([this, connection, &worker] {
        Answer(connection);
        close(connection);
        worker.done = true;
      });
    }
  }

  void JoinFinished() {
    std::list<Worker> finished;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto it = workers_.begin(); it != workers_.end();) {
        auto next = std::next(it);
        if (it->done) finished.splice(finished.end(), workers_, it);
        it = next;
      }
    }
    for (Worker& worker : finished) worker.thread.join();
  }

  void Answer(int connection) {
    const std::string request = ReadRequest(connection);
    if (request.empty() && !responder_) return;
    Reply reply;
    {
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(request);
      if (!responder_) reply = TableReply(request);
    }
    if (responder_) {
      std::lock_guard<std::mutex> one_at_a_time(responding_);
      responder_(*this, connection, request);
      return;
    }
    if (reply.hang) {
      ++open_hangs_;
      HoldUntilClosed(connection);
      --open_hangs_;
      return;
    }
    WriteAll(connection, "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.content_type +
                             "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n" +
                             reply.extra_headers + "Connection: close\r\n\r\n" + reply.body);
  }

  // The reply for the request's target, as it was sent (escapes kept).
  Reply TableReply(const std::string& request) const {
    const std::size_t path_start = request.find(' ') + 1;
    const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
    auto it = replies_.find(path);
    return it == replies_.end() ? Page("<html><body><div>missing</div></body></html>", 404) : it->second;
  }

  // Reads up to the blank line, then as many body bytes as Content-Length says.
  std::string ReadRequest(int connection) {
    std::string bytes;
    std::size_t wanted = std::string::npos;
    char chunk[4096];
    while (!stopping_) {
      if (wanted != std::string::npos && bytes.size() >= wanted) break;
      pollfd waiting{connection, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const ssize_t got = recv(connection, chunk, sizeof(chunk), 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
      const std::size_t head_end = bytes.find("\r\n\r\n");
      if (wanted == std::string::npos && head_end != std::string::npos)
        wanted = head_end + 4 + ContentLength(bytes.substr(0, head_end));
    }
    return bytes;
  }

  static std::size_t ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
  }

  Responder responder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_hangs_{0};
  std::thread acceptor_;
  std::mutex lock_;        // the table, the requests and the workers
  std::mutex responding_;  // one responder at a time
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Worker> workers_;  // a list, so that a running thread's own entry stays put
};

}  // namespace test_support
