/*
 * Checks the version comparison and the update check made when the program starts. The comparison
 * is called directly with a table, while the check is seen from outside, through the requests
 * sent, a label and the question box. One test counts the fetches for an equal and a newer
 * version; the other changes the version between fetches, so that each use of the text can be
 * traced to its own fetch.
 */
#include "app/home_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/raw_server.h"
#include "page_test_support.h"

namespace {

using Lines = std::vector<std::string>;
using test_support::RawServer;

// The expected answer when the published text is compared with "1.0".
struct VersionOrder {
  const char* published;
  bool newer;
};

TEST(IsNewerVersion, ComparesBytesAsUnsignedWithTheShorterPrefixFirst) {
  const VersionOrder cases[] = {
      {"1.0", false}, {"0.9", false}, {"1", false},       {"", false},         {"1.1", true},
      {"10", true},   {"1.0\r\n", true}, {"<html>", true}, {"\xB0\xE6", true},  // a GBK lead byte sorts high
  };
  // "10" is newer because its second byte '0' (0x30) is above '.' (0x2E); "1" is only a prefix of
  // "1.0", so it is not.
  for (const VersionOrder& c : cases) EXPECT_EQ(IsNewerVersion(c.published, "1.0"), c.newer) << c.published;
}

struct UpdateRequests {
  const char* published;
  Lines requests;
};

TEST(UpdateCheck, FetchesVersionLogVersionAndTheVersionOnceMoreToAsk) {
  const std::string bb = "GET /tvl/bb.txt HTTP/1.1";
  const std::string nr = "GET /tvl/nr.txt HTTP/1.1";
  const UpdateRequests cases[] = {{"1.0", {bb, nr, bb}}, {"1.1", {bb, nr, bb, bb}}};
  for (const UpdateRequests& c : cases) {
    page_tests::RecordedSession session({"--version", c.published});
    // The answer has to be there before start, since the check has already run when start returns.
    session->One({"answer", "7"});
    ASSERT_EQ(session->One({"start"}), "ok");
    EXPECT_EQ(session.RequestLines("/tvl/"), c.requests) << c.published;
  }
}

TEST(UpdateCheck, TheQuestionShowsWhatTheLastFetchGave) {
  // Every fetch of the version text gets the next one of these.
  const char* const versions[] = {"0.9", "1.1", "2.0"};
  int version_fetches = 0;  // responders run one at a time
  RawServer server([&](RawServer&, int connection, const std::string& request) {
    std::string body = "log";
    // The index stops at 2, so a fourth fetch would get "2.0" again instead of reading past the
    // array.
    if (request.starts_with("GET /tvl/bb.txt ")) body = versions[std::min(version_fetches++, 2)];
    RawServer::WriteAll(connection, test_support::HttpReply(body));
  });
  testing_support::ProgramSession session;
  session.SetService("UpdateServer", server.Url(""));
  session.One({"answer", "7"});
  ASSERT_EQ(session.One({"start"}), "ok");
  EXPECT_EQ(session.One({"text", "HomePage", "标签1"}), "最新版本:0.9");
  // The label keeps 0.9 from the first fetch, and the question still comes up, with 2.0 from the
  // third.
  EXPECT_EQ(session.Command({"boxes"}), Lines{"提示\t发现新版本:2.0是否升级?\t36"});
}

}  // namespace
