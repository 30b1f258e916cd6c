// The ID-card page, driven as a user would against the stand-in lookup form.
#include <gtest/gtest.h>

#include "page_test_support.h"

using page_tests::RecordedSession;
using page_tests::Rows;
using page_tests::TypeAndClick;
using Lines = std::vector<std::string>;

namespace {

const char kPage[] = "IdCardPage";

const char kOld[] = "110101800101001";      // 15 digits: 北京市东城区, 男, 1980年01月01日
const char kNew[] = "110108199003070024";   // 18 digits: 北京市海淀区, 女, 1990年03月07日
const char kUnknown[] = "999999800101001";  // the form finds no region for it
// Expected rows hold number, region, sex and birth date with tabs between. The 15-digit number has
// a two-digit year, 80, which the row shows as 1980.
const char kOldRow[] = "110101800101001\t北京市东城区\t男\t1980年01月01日";
const char kNewRow[] = "110108199003070024\t北京市海淀区\t女\t1990年03月07日";

// The form bodies the stand-in received.
Lines Bodies(const RecordedSession& session) {
  Lines bodies;
  for (const std::string& request : session.Requests())
    if (request.rfind("POST /card.php", 0) == 0) bodies.push_back(request.substr(request.find("\r\n\r\n") + 4));
  // Only posts to the form are kept, in the order they arrived, each cut after the blank line that
  // ends its headers.
  return bodies;
}

TEST(IdCardPage, AddsRunsOfFifteenOrEighteenDigitsOnlyAndSilently) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  // After the two good numbers come one of 14 digits, one of 15 bytes with a letter in it, a
  // repeat and an empty text. None of these four adds a row or opens a box.
  for (const char* typed : {kOld, kNew, "11010180010100", "1101018001010a1", kOld, ""})
    TypeAndClick(*session, kPage, typed, "按钮2");
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框2"), (Lines{kOld, kNew}));
  EXPECT_TRUE(Bodies(session).empty());
}

TEST(IdCardPage, QueriesEveryListedNumberOnceWithItsOwnRow) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, kOld, "按钮2");
  // The unknown number stands between two good ones to show that its error row does not stop the
  // query or shift the rows after it.
  TypeAndClick(*session, kPage, kUnknown, "按钮2");
  TypeAndClick(*session, kPage, kNew, "按钮2");
  TypeAndClick(*session, kPage, kOld, "按钮1");  // listed already: no second row
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框2"), (Lines{kOld, kUnknown, kNew}));
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框1"),
            (Lines{kOldRow, "999999800101001\t身份证输入错误\t身份证输入错误\t身份证输入错误", kNewRow}));
  const std::string tail = "&submit=%CC%E1%BD%BB%B2%E9%D1%AF%C4%DA%C8%DD&action=do";
  // One form per listed number, in list order; the repeated number is not sent twice.
  EXPECT_EQ(Bodies(session), (Lines{std::string("idc=") + kOld + tail, std::string("idc=") + kUnknown + tail,
                                    std::string("idc=") + kNew + tail}));
}

TEST(IdCardPage, AnEmptiedBoxRefusesEveryLookupWithItsOwnMessage) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  for (const char* number : {kOld, kNew, kUnknown}) TypeAndClick(*session, kPage, number, "按钮2");
  // The check looks at the box, not at the list: with the box empty, each of the three listed
  // numbers is refused in turn, which gives three message boxes.
  TypeAndClick(*session, kPage, "", "按钮1");
  const std::string refused = "\t请输入正确的身份证号\t0";
  const Lines boxes = session->Command({"boxes"});
  ASSERT_EQ(boxes.size(), 3u);
  for (const std::string& box : boxes) EXPECT_NE(box.find(refused), std::string::npos) << box;
  // The rows are still added, with the number and three empty fields, hence the three tabs.
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框1"),
            (Lines{std::string(kOld) + "\t\t\t", std::string(kNew) + "\t\t\t", std::string(kUnknown) + "\t\t\t"}));
  EXPECT_TRUE(Bodies(session).empty());
}

TEST(IdCardPage, FifteenBytesThatAreNoNumberStillQueryTheList) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  TypeAndClick(*session, kPage, kOld, "按钮2");
  // Fifteen letters have an accepted length, so the lookup goes ahead, but they are not digits and
  // so are not added to the list. Only the number already there is queried.
  TypeAndClick(*session, kPage, "abcdefghijklmno", "按钮1");
  EXPECT_TRUE(session->Command({"boxes"}).empty());
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框2"), Lines{kOld});
  EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框1"), Lines{kOldRow});
}

TEST(IdCardPage, WhatIsTypedAroundTheDigitsCannotAddFormFields) {
  RecordedSession session;
  ASSERT_EQ(session->One({"start"}), "ok");
  // The text holds a run of fifteen digits, so it is listed and sent whole. Its "&" goes out as
  // %26 and its "=" as %3D, which keeps it inside the idc field.
  TypeAndClick(*session, kPage, std::string(kOld) + "&action=x", "按钮1");
  EXPECT_EQ(Bodies(session),
            Lines{std::string("idc=") + kOld + "%26action%3Dx&submit=%CC%E1%BD%BB%B2%E9%D1%AF%C4%DA%C8%DD&action=do"});
}

TEST(IdCardPage, AFailedOrBadReplyGivesTheErrorTextInEveryField) {
  // (A 50 MB reply is left to the request routine's own tests: read in 512-byte pieces it is
  // slow under the sanitizers, and the pattern finds nothing in it at once.)
  for (const std::string mode : {"refuse", "500", "garbage", "cut"}) {
    // The failure applies to the form's path only, so the program still starts as usual.
    RecordedSession session({"--fail", mode + ":/card.php"});
    ASSERT_EQ(session->One({"start"}), "ok");
    TypeAndClick(*session, kPage, kOld, "按钮1");
    // A failed request must look the same as an unknown number: one row, with the error text in
    // all three fields.
    EXPECT_EQ(Rows(*session, "IdCardPage", "超级列表框1"),
              Lines{std::string(kOld) + "\t身份证输入错误\t身份证输入错误\t身份证输入错误"})
        << mode;
    if (mode == "refuse") {
      session->One({"click", "IdCardPage", "按钮1"});  // enabled again: a second query runs
      // Refused requests are recorded too, so the first query and the second make two.
      EXPECT_EQ(Bodies(session).size(), 2u);
    }
  }
}

}  // namespace
