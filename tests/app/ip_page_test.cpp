// The IP address page, driven as a user would against the stand-in site.
#include <gtest/gtest.h>

#include "page_test_support.h"

using page_tests::RecordedSession;
using page_tests::Rows;
using page_tests::TypeAndClick;
using Lines = std::vector<std::string>;

namespace {

const char kPage[] = "IpPage";

TEST(IpPage, QueryWithAnEmptyBoxDoesNothing) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  // Nothing was typed and nothing is listed, so the click must leave no message, no row and no
  // request.
  session->One({"click", "IpPage", "按钮1"});
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_TRUE(Rows(*session, "IpPage", "超级列表框1").empty());
  EXPECT_TRUE(Rows(*session, "IpPage", "超级列表框2").empty());
  EXPECT_TRUE(session.RequestLines("/ips.asp").empty());
}

TEST(IpPage, EveryListedAddressGetsItsLocationAsCut) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "61.135.169.121", "按钮2");
  TypeAndClick(*session, kPage, "999.1.1.1", "按钮2");  // the site's page for it has no main data
  // The second button only adds an address; the first adds the typed one and then queries the
  // whole list, so a single click sends three requests.
  TypeAndClick(*session, kPage, "8.8.8.8", "按钮1");
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_EQ(Rows(*session, "IpPage", "超级列表框2"), (Lines{"61.135.169.121", "999.1.1.1", "8.8.8.8"}));
  // An address without a location keeps its row, with nothing after the tab, so the rows still
  // line up with the list.
  EXPECT_EQ(Rows(*session, "IpPage", "超级列表框1"),
            (Lines{"61.135.169.121\t北京市 联通", "999.1.1.1\t", "8.8.8.8\t美国 加利福尼亚州"}));
  EXPECT_EQ(session.RequestLines("/ips.asp"),
            (Lines{"GET /ips.asp?ip=61.135.169.121 HTTP/1.1", "GET /ips.asp?ip=999.1.1.1 HTTP/1.1",
                   "GET /ips.asp?ip=8.8.8.8 HTTP/1.1"}));
}

TEST(IpPage, DuplicateIsRefusedOnceAndEveryAddressIsQueried) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "127.0.0.1", "按钮2");
  TypeAndClick(*session, kPage, "8.8.8.8", "按钮2");
  // The address is listed already, so adding it fails with a message, but the query goes on.
  TypeAndClick(*session, kPage, "127.0.0.1", "按钮1");
  // A box is reported as title, text and a number, with tabs between; one entry means the refusal
  // came once.
  EXPECT_EQ(session->Command({"boxes"}), Lines{"添加失败\t[127.0.0.1]已经存在列表中,请不要重复添加.\t48"});
  EXPECT_EQ(Rows(*session, "IpPage", "超级列表框2"), (Lines{"127.0.0.1", "8.8.8.8"}));
  EXPECT_EQ(Rows(*session, "IpPage", "超级列表框1"), (Lines{"127.0.0.1\t本机地址", "8.8.8.8\t美国 加利福尼亚州"}));
}

TEST(IpPage, WhatIsTypedCannotAddToTheQuery) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, "1.2.3.4&x=1 #", "按钮1");
  // In the URL "&" becomes %26, "=" %3D, the blank %20 and "#" %23, so all of it stays in the ip
  // value. The result row shows the text as typed.
  EXPECT_EQ(session.RequestLines("/ips.asp"), Lines{"GET /ips.asp?ip=1.2.3.4%26x%3D1%20%23 HTTP/1.1"});
  EXPECT_EQ(Rows(*session, "IpPage", "超级列表框1"), Lines{"1.2.3.4&x=1 #\t"});
}

TEST(IpPage, ThreeAddressesGiveThreeRowsWhenEveryRequestFails) {
  for (const char* mode : {"refuse", "garbage", "huge", "cut"}) {
    RecordedSession session({"--fail", std::string(mode) + ":/ips.asp"});
    ASSERT_EQ(session->One({"start"}), "ok");
    // Two addresses are added first and the third comes with the query, so a failure on one must
    // not end the loop over the others.
    for (const char* address : {"1.1.1.1", "2.2.2.2"}) TypeAndClick(*session, kPage, address, "按钮2");
    TypeAndClick(*session, kPage, "3.3.3.3", "按钮1");
    const Lines rows = Rows(*session, "IpPage", "超级列表框1");
    // This has to stop the test, because the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u) << mode;
    // Eight characters are the seven of the address and the tab after it.
    EXPECT_EQ(rows[0].substr(0, 8), "1.1.1.1\t") << mode;
    EXPECT_EQ(rows[2].substr(0, 8), "3.3.3.3\t") << mode;
    // A reply cut off midway may still hold some of the location, so the empty field is expected
    // only in the other modes.
    if (std::string(mode) != "cut") {
      EXPECT_EQ(rows[1], "2.2.2.2\t") << mode;
    }
  }
}

}  // namespace
