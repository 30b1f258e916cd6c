// What the pages' boxes let a user type, in the whole program.
#include <gtest/gtest.h>

#include "../support/program_session.h"

namespace {

using testing_support::ProgramSession;

// The longest text the box keeps, which may be shorter than what is typed.
struct LengthCase {
  const char* window;
  const char* box;
  int longest;  // 0: no limit
};

TEST(InputBoxes, StopAtTheirLengthLimitsOrTakeAnyLength) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  const LengthCase cases[] = {
      {"MobilePage", "编辑框1", 11}, {"LandlinePage", "编辑框1", 4}, {"LandlinePage", "编辑框2", 7},
      {"IpPage", "编辑框1", 0},      {"IdCardPage", "编辑框1", 0},   {"TrainPage", "编辑框1", 0},
      {"TrainPage", "编辑框2", 0},
  };
  // 300 characters are more than the highest limit, 11, so a limited box has to cut them and an
  // unlimited one has to keep them all.
  const std::string typed(300, '7');
  for (const LengthCase& c : cases) {
    session.One({"type", c.window, c.box, typed});
    // Zero needs its own branch, since substr(0, 0) would expect an empty box; a limit of 4
    // expects "7777".
    const std::string kept = c.longest == 0 ? typed : typed.substr(0, c.longest);
    EXPECT_EQ(session.One({"text", c.window, c.box}), kept) << c.window << " " << c.box;
  }
}

struct EditableCase {
  const char* window;
  const char* box;
  bool takes_typing;
};

TEST(InputBoxes, ThePlaceListIsReadOnlyAndTheUpdateLogIsNot) {
  ProgramSession session;
  ASSERT_EQ(session.One({"start"}), "ok");
  const EditableCase cases[] = {{"LandlinePage", "编辑框3", false}, {"HomePage", "编辑框1", true}};
  for (const EditableCase& c : cases) {
    // The box may already hold text, so a read-only box is compared with its earlier content.
    const std::string before = session.One({"text", c.window, c.box});
    session.One({"type", c.window, c.box, "xyz"});
    const std::string after = session.One({"text", c.window, c.box});
    if (c.takes_typing) {
      // Searching leaves open where in the log the typed text lands.
      EXPECT_NE(after.find("xyz"), std::string::npos) << c.window;
    } else {
      EXPECT_EQ(after, before) << c.window;
    }
  }
}

}  // namespace
