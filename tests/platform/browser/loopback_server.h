// A tiny HTTP server on loopback for the browser tests: fixed replies by path, and paths
// that never answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace browsertest {

struct Reply {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  bool hang = false;  // accept, read, never answer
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

// One thread accepts connections and each connection gets its own worker, so a hanging path does
// not hold up other requests. The lock guards the replies, the request log and the connection and
// worker lists.
class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one and getsockname reads it back below.
    // Test runs can then go on side by side.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is listening and the port is known.
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    // Wakes the accept call that the acceptor is blocked in, so that it can be joined.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    // Joined before the lock is taken, because the acceptor needs the same lock to store a
    // connection. After this no new workers appear.
    acceptor_.join();
    std::lock_guard<std::mutex> hold(lock_);
    // Ends the reads that workers wait in, hanging ones included. The descriptors are closed after
    // the joins, so no worker uses a number that has been given to another socket.
    for (int connection : connections_) shutdown(connection, SHUT_RDWR);
    for (std::thread& worker : workers_) worker.join();
    for (int connection : connections_) close(connection);
  }

  void Serve(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> hold(lock_);
    replies_[path] = std::move(reply);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  // Connections to hanging paths that the client has not closed yet.
  int OpenHangs() const { return open_hangs_; }

 private:
  void Accept() {
    while (!stopping_) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::lock_guard<std::mutex> hold(lock_);
      connections_.push_back(connection);
      workers_.emplace_back([this, connection] { Answer(connection); });
    }
  }

  void Answer(int connection) {
    std::string request;
    char buffer[4096];
    // A request may arrive in pieces, so reading goes on until the blank line that ends the
    // headers.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t length_at = request.find("Content-Length: ");
    if (length_at != std::string::npos) {
      // The full size is the header part, its 4-byte end mark and the announced body length; 16 is
      // the length of "Content-Length: ". For a body of k=a%26b that adds 7.
      std::size_t wanted = request.find("\r\n\r\n") + 4 + std::stoul(request.substr(length_at + 16));
      while (request.size() < wanted) {
        ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
    }
    std::size_t path_start = request.find(' ') + 1;
    // The text between the first two spaces, so a query is part of the key: /find?q=1 does not
    // match a reply stored for /find.
    std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
    Reply reply;
    {
      // The reply is copied under the lock, so sending or hanging later does not block Serve or
      // the other workers.
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(request);
      auto it = replies_.find(path);
      if (it == replies_.end()) reply = Page("<html><body><div>missing</div></body></html>", 404);
      else reply = it->second;
    }
    if (reply.hang) {
      ++open_hangs_;
      // Blocks until the client closes the connection or the destructor shuts it down, and drops
      // whatever is still sent. The counter thus tells how many hanging transfers are open.
      while (recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      --open_hangs_;
      return;
    }
    // The exact body length tells the client where the page ends, since the socket itself stays
    // open until the server is destroyed.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.content_type +
                       "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n" + reply.extra_headers +
                       "Connection: close\r\n\r\n";
    std::string whole = head + reply.body;
    // The flag stops a client that has already gone from ending the test process with SIGPIPE.
    send(connection, whole.data(), whole.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_hangs_{0};
  std::thread acceptor_;
  std::mutex lock_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
};

}  // namespace browsertest
