// The loopback test server, as a long-lived fuzz target uses it: one server, many connections.
#include "raw_server.h"

#include <gtest/gtest.h>

namespace {

std::string Fetch(int port) {
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string reply;
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      test_support::RawServer::WriteAll(client, "GET / HTTP/1.1\r\nHost: x\r\n\r\n")) {
    char chunk[4096];
    for (ssize_t got; (got = recv(client, chunk, sizeof(chunk), 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(got));
  }
  close(client);
  return reply;
}

TEST(RawServer, ThreadsOfAnsweredConnectionsAreJoinedWhileTheServerRuns) {
  test_support::RawServer server = test_support::RawServer::Answering(test_support::HttpReply("ok"));
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(Fetch(server.Port()).ends_with("\r\n\r\nok")) << i;
  EXPECT_EQ(server.Requests().size(), 300u);
  server.ForgetRequests();
  EXPECT_TRUE(server.Requests().empty());
  // Every connection is answered and closed; its thread goes at the accept loop's next turn.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server.LiveWorkers() > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.LiveWorkers(), 0u);
}

}  // namespace
