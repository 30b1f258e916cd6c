// Elements and element collections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/browser/html_document.h"

namespace browser {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each element of a collection as its tag and markup, in the collection's order.
std::vector<std::string> Listed(const AutomationObject& collection) {
  std::vector<std::string> listed;
  int length = static_cast<int>(collection.ReadNumber("length"));
  for (int i = 0; i < length; ++i) {
    AutomationObject element = collection.Call("item", {AutomationValue(i)}).ToObject();
    listed.push_back(element.ReadText("tagName") + " " + element.ReadText("outerHTML"));
  }
  return listed;
}

// tags() of a collection against a walk of the same elements for the tag, on pages big enough
// that the collection sorts its elements by tag and on small ones that it reads for each tag.
TEST(Collections, TagsOfACollectionListWhatAWalkForTheTagFinds) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"nested rows",
       "<table>" + Repeat("<tr><td><a href='/x'>K</a></td><td><div><div>t</div></div></td>"
                          "<td><input type=hidden><INPUT type=text></td></tr>", 60) + "</table>"},
      {"misnested formatting",
       Repeat("<p><b>one<i>two</b>three</i><a>l<a>m</a></p><div><b>x<div>y</b>z</div></div>", 40)},
      {"unknown and upper-case tags", Repeat("<x-cell>a<X-CELL>b</x-cell><SPAN>c</span></X-Cell>", 100)},
      {"small", "<div><a>1</a><span><a>2</a></span></div><p><a>3</a></p>"},
  };
  for (const Case& c : cases) {
    AutomationObject document = ParseHtmlDocument("<html><body>" + c.body + "</body></html>");
    AutomationObject body = document.ReadObject("body");
    AutomationObject all = body.ReadObject("all");
    for (const char* tag : {"a", "div", "input", "td", "b", "i", "p", "x-cell", "span", "table", "select"}) {
      std::vector<std::string> walked = Listed(body.Call("getElementsByTagName", {AutomationValue(tag)}).ToObject());
      EXPECT_EQ(Listed(all.Call("tags", {AutomationValue(tag)}).ToObject()), walked) << c.name << ": " << tag;
    }
    // Asked again, and in capitals, the same elements.
    EXPECT_EQ(Listed(all.Call("tags", {AutomationValue("A")}).ToObject()),
              Listed(all.Call("tags", {AutomationValue("a")}).ToObject()))
        << c.name;
  }
}

}  // namespace
}  // namespace browser
