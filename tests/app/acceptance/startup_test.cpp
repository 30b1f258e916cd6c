// Start-up when the update server is a black hole: a host that takes the connection
// attempt and never answers it. Each of the three fetches must end at its own connect
// time-out, and the program then starts as it does without any network.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "../../support/program_session.h"

namespace {

// A loopback listener whose accept queue is full, so the kernel drops every further SYN.
class BlackHole {
 public:
  BlackHole() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 0);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM, 0);
      fcntl(filler, F_SETFL, O_NONBLOCK);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The queue is full once a filler's connection is in it: wait for that, not for a while.
    pollfd fillers[3];
    for (int i = 0; i < 3; ++i) fillers[i] = pollfd{fillers_[i], POLLOUT, 0};
    poll(fillers, 3, 30000);
  }
  ~BlackHole() {
    for (int filler : fillers_) close(filler);
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int fillers_[3] = {-1, -1, -1};
  int port_ = 0;
};

TEST(StartUp, AnUpdateServerThatNeverAnswersCostsOnlyTheConnectTimeOuts) {
  BlackHole hole;
  testing_support::ProgramSession session({}, /*with_standin=*/false);
  {
    std::ofstream config(session.directory() + "/Config.ini", std::ios::binary);
    config << "[Services]\r\nUpdateServer=http://127.0.0.1:" << hole.Port() << "\r\n";
  }
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(session.One({"start"}), "ok");
  // Three fetches of 4 s each, with room for a slow machine; far below three whole-reply limits.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
  EXPECT_EQ(session.One({"text", "HomePage", "标签1"}), "最新版本:");
  EXPECT_EQ(session.One({"text", "HomePage", "标签2"}), "本地版本:1.0");
  EXPECT_EQ(session.One({"text", "HomePage", "编辑框1"}), "");
  EXPECT_TRUE(session.Command({"boxes"}).empty());
  EXPECT_EQ(session.One({"status"}), "欢迎使用Tavrel,简单快捷易上手.");
  EXPECT_EQ(session.One({"quit"}), "0");
}

}  // namespace
