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

// tags() of a collection against a walk of the same elements for the tag: of the all
// collections, which number their tags as they are made, and of another collection of every
// element, which numbers them on the first tags() when it is big and reads them when small.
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
    AutomationObject collections[] = {body.ReadObject("all"), document.ReadObject("all"),
                                      body.Call("getElementsByTagName", {AutomationValue("*")}).ToObject()};
    for (const char* tag : {"a", "div", "input", "td", "b", "i", "p", "x-cell", "span", "table", "select", "head"}) {
      std::vector<std::string> walked = Listed(body.Call("getElementsByTagName", {AutomationValue(tag)}).ToObject());
      std::vector<std::string> walked_document =
          Listed(document.Call("getElementsByTagName", {AutomationValue(tag)}).ToObject());
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Listed(collections[k].Call("tags", {AutomationValue(tag)}).ToObject()), k == 1 ? walked_document : walked)
            << c.name << ": " << tag << " of collection " << k;
    }
    // Asked again, and in capitals, the same elements.
    for (const AutomationObject& collection : collections)
      EXPECT_EQ(Listed(collection.Call("tags", {AutomationValue("A")}).ToObject()),
                Listed(collection.Call("tags", {AutomationValue("a")}).ToObject()))
          << c.name;
  }
}

}  // namespace
}  // namespace browser
