// The stand-in's replies, cut by the program's own extraction routines and regular
// expressions: what the pages will show for the keys of the stand-in's data table.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/extract.h"
#include "platform/net/net.h"
#include "platform/runtime/gbk.h"
#include "platform/runtime/regex.h"
#include "platform/win32/codepage.h"
#include "tests/support/program_session.h"

namespace {

// standin.py as a child process on a free port, stopped with SIGTERM.
class StandIn {
 public:
  // Port 0 lets the system choose a free one, which the script reports in its first output line.
  // If the start, the read or the prefix check fails, port_ stays 0, and the tests check for that
  // before asking for pages.
  explicit StandIn(std::vector<std::string> switches = {}) {
    std::vector<std::string> argv = {"python3", TAVREL_SOURCE_DIR "/tests/standin/standin.py", "--port", "0"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    std::string first_line;
    // Skips the five characters of "PORT " to reach the number.
    if (process_.Start(argv) && process_.ReadLine(&first_line) && first_line.rfind("PORT ", 0) == 0)
      port_ = std::atoi(first_line.c_str() + 5);
  }

  int Port() const { return port_; }
  Text Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Text Get(const Text& path) const { return BytesToText(HttpGetWhole(Base() + path)); }

 private:
  testing_support::Child process_;
  int port_ = 0;
};

class StandInReplies : public testing::Test {
 protected:
  // One process serves the whole suite, which spares a Python start for each test. The version
  // given here is the one the update test expects back.
  static void SetUpTestSuite() { server_ = std::make_unique<StandIn>(std::vector<std::string>{"--version", "1.1"}); }
  static void TearDownTestSuite() { server_.reset(); }
  // A fatal failure in SetUp keeps the test body from running, so no request goes to port 0.
  void SetUp() override { ASSERT_NE(server_->Port(), 0) << "standin.py did not start"; }
  static std::unique_ptr<StandIn> server_;
};
std::unique_ptr<StandIn> StandInReplies::server_;

TEST_F(StandInReplies, UpdateServerGivesTheVersionAndAGbkLog) {
  EXPECT_EQ(server_->Get("/tvl/bb.txt"), "1.1");
  const Text log = server_->Get("/tvl/nr.txt");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the log open.
  EXPECT_EQ(log.rfind(GBK("Tavrel 更新日志\r\n"), 0), 0u);
}

TEST_F(StandInReplies, MobileFieldsCutAsThePageCutsThem) {
  struct Case {
    const char* number;
    const char* province;
    const char* city;
    const char* carrier;
  };
  // The third number is known by province alone and the fourth not at all; the failure text is
  // expected in each field that cannot be filled.
  const Case cases[] = {
      {"13800138000", "北京", "北京", "中国移动"},
      {"15612345678", "广东", "广州", "中国联通"},
      {"17012345678", "浙江", "获取失败", "获取失败"},
      {"10000000000", "获取失败", "获取失败", "获取失败"},
  };
  for (const Case& c : cases) {
    // The quotes go first, because the cuts below look for bare keys such as prov: and city:.
    const Text reply =
        StripQuotes(server_->Get("/phone/s?tn=phonejson&wd=" + Text(c.number) + "&t=1297852905968%20HTTP/1.1"));
    // Each field runs up to the key of the next one, so the cuts rely on the order prov, city,
    // simtype in the reply; the last ends at the brace.
    EXPECT_EQ(StripLineBreaks(TextBetween(StripCommas(reply), "prov:", "city:")), codepage::Utf8ToGbk(c.province))
        << c.number;
    EXPECT_EQ(StripLineBreaks(StripCommas(TextBetween(reply, "city:", "simtype:"))), codepage::Utf8ToGbk(c.city))
        << c.number;
    EXPECT_EQ(StripLineBreaks(StripCommas(TextBetween(reply, "simtype:", "}"))), codepage::Utf8ToGbk(c.carrier))
        << c.number;
  }
}

TEST_F(StandInReplies, IpLocationIsTheSliceBeforeTheFirstListEnd) {
  const struct {
    const char* address;
    const char* location;
  } cases[] = {{"61.135.169.121", "北京市 联通"}, {"202.96.128.86", "广东省广州市 电信"}, {"1.2.3.4", "未知地区"}};
  // Expected texts are UTF-8 in this source and the reply is GBK, so they are converted before
  // comparing.
  for (const auto& c : cases)
    EXPECT_EQ(SliceBetween(server_->Get("/ips.asp?ip=" + Text(c.address)), GBK("本站主数据："), "</li>"),
              codepage::Utf8ToGbk(c.location))
        << c.address;
}

TEST_F(StandInReplies, LandlineAddressIsAPictureOrAText) {
  const struct {
    const char* key;
    const char* address;  // item 2; a picture path is given with its signature
    const char* signature;
  } cases[] = {
      {"01062345678", "<img src=\"/dhpic/01062345678.png\">", "\x89PNG"},
      {"02164567890", "<img src=\"/dhpic/02164567890.gif\">", "GIF89a"},
      {"02083456789", "越秀区中山五路219号", nullptr},
  };
  for (const auto& c : cases) {
    List<Text> items;
    // This page arrives as UTF-8 and is converted before the cut. The final 1 picks the bracketed
    // group, so an item holds the cell's content without its tags.
    RegexFindAll("'bb'>(.*?)</td>[^\\s]*", codepage::Utf8ToGbk(server_->Get("/dh/114.aspx?w=" + Text(c.key))),
                 items, 1);
    // Lists count from 1, so two items are enough for items[2].
    ASSERT_GE(items.Count(), 2) << c.key;
    EXPECT_EQ(items[2], codepage::Utf8ToGbk(c.address)) << c.key;
    if (c.signature == nullptr) continue;
    // Drops the 10 characters of <img src=" in front and the 2 of "> behind. For the first case 34
    // characters become the 22 of /dhpic/01062345678.png.
    const Text path = items[2].substr(10, items[2].size() - 12);
    // The leading bytes show that the path delivers a picture of the kind its extension names, not
    // an error page.
    EXPECT_EQ(server_->Get(path).rfind(c.signature, 0), 0u) << path;
  }
  // An unknown number must give no item at all, rather than empty ones.
  List<Text> none;
  RegexFindAll("'bb'>(.*?)</td>[^\\s]*", server_->Get("/dh/114.aspx?w=09991234567"), none, 1);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(StandInReplies, IdCardReplyMatchesThePagesPatternForKnownNumbersOnly) {
  const struct {
    const char* number;
    const char* address;  // nullptr: no match
    const char* sex;
    const char* birthday;
  } cases[] = {
      {"110101800101001", "北京市东城区", "男", "1980年01月01日"},
      {"44030520000229058X", "广东省深圳市南山区", "女", "2000年02月29日"},
      {"110108199003071239", nullptr, nullptr, nullptr},
  };
  RegexObject pattern;
  // The pattern is GBK like the reply; it is compiled once and used for each case.
  ASSERT_TRUE(pattern.Compile(GBK("地址：(.*?)<br>性别：(.*?)<br>生日：(.*?)</body>")));
  for (const auto& c : cases) {
    net::HttpExchange post;
    post.method = "POST";
    post.url = server_->Base() + "/card.php";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    post.body = "idc=" + std::string(c.number) + "&submit=%CC%E1%BD%BB%B2%E9%D1%AF%C4%DA%C8%DD&action=do";
    post.send_body = true;
    const List<RegexMatch> matches = pattern.FindAll(BytesToText(net::SendHttpExchange(post).body));
    if (c.address == nullptr) {
      EXPECT_EQ(matches.Count(), 0) << c.number;
      continue;
    }
    ASSERT_EQ(matches.Count(), 1) << c.number;
    // Matches count from 1 as well, and the groups follow the brackets in the pattern: address,
    // sex, birthday.
    EXPECT_EQ(matches[1].Group(1), codepage::Utf8ToGbk(c.address));
    EXPECT_EQ(matches[1].Group(2), codepage::Utf8ToGbk(c.sex));
    EXPECT_EQ(matches[1].Group(3), codepage::Utf8ToGbk(c.birthday));
  }
}

TEST(StandInFailures, RefusedAndCutRepliesGiveNoBody) {
  StandIn server({"--fail", "refuse:/tvl/", "--fail", "cut:/ips.asp"});
  ASSERT_NE(server.Port(), 0);
  EXPECT_EQ(server.Get("/tvl/bb.txt"), "");
  EXPECT_EQ(server.Get("/ips.asp?ip=8.8.8.8"), "");
  // No failure switch names this path. Its body shows that the server is up, so the two empty
  // replies come from the switches and not from a dead process.
  EXPECT_NE(server.Get("/qh/010.htm"), "");
}

// A test process killed outright (a time-out, a crash) takes its stand-in along. The test
// becomes the reaper of orphans it leaves, so it can see the stand-in end.
TEST(StandInProcess, EndsWhenTheTestThatStartedItIsKilled) {
  // Must be set before the fork's child dies: an orphan is then handed to this process instead of
  // init, and waitpid below can see it end.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    close(report[0]);
    testing_support::Child standin;
    std::string line;
    // Waiting for the first line makes sure the script is really running before its pid is
    // reported.
    if (!standin.Start({"python3", TAVREL_SOURCE_DIR "/tests/standin/standin.py", "--port", "0"}) ||
        !standin.ReadLine(&line))
      _exit(1);
    const pid_t pid = standin.pid();
    if (write(report[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(1);
    pause();  // killed here, as a hung test is
    _exit(0);
  }
  // With this copy of the write end closed, the read below can meet the end of the pipe when the
  // child exits without reporting, instead of blocking.
  close(report[1]);
  pid_t standin = 0;
  const bool reported = read(report[0], &standin, sizeof standin) == static_cast<ssize_t>(sizeof standin);
  close(report[0]);
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  // Checked only after the child is killed and reaped, so a failure here leaves no paused process
  // behind.
  ASSERT_TRUE(reported) << "the stand-in did not start";

  // Generous: only the stand-in's own end is waited for.
  bool ended = false;
  for (int tries = 0; tries < 3000 && !ended; ++tries) {
    ended = waitpid(standin, nullptr, WNOHANG) == standin;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(standin, SIGKILL);
    waitpid(standin, nullptr, 0);
  }
  // Put back so that later tests in this process do not inherit orphans.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(ended) << "the stand-in outlived the test that started it";
}

}  // namespace
