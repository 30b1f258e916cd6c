// What the program hands to the default web browser: web addresses only, since the
// opener would also open local files and start desktop entries.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"

namespace {

TEST(OpenUrlInBrowser, OpensWebAddressesOnly) {
  std::vector<Text> opened;
  runtime::SetUrlOpener([&opened](const Text& url) {
    opened.push_back(url);
    return true;
  });
  const struct {
    const char* url;
    bool opens;
  } cases[] = {
      {"http://127.0.0.1:8080/Brenholt/tvl.rar", true},
      {"HTTPS://host/a?b=1", true},
      {"file:///etc/passwd", false},
      {"/home/user/x.desktop", false},
      {"--help", false},
      {"http://host/a\nb", false},
      {"", false},
  };
  for (const auto& c : cases) {
    opened.clear();
    EXPECT_EQ(OpenUrlInBrowser(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
  }
  runtime::SetUrlOpener(nullptr);
}

}  // namespace
