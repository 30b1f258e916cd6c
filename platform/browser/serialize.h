// Markup and text of a part of the tree, as the browser control writes them. Pages cut this
// output with fixed markers, so the form is fixed:
//
// Markup (outerHTML, innerHTML):
// - tag names upper-case, attribute names lower-case, attributes in source order;
// - a value is written bare when it is one of the standard HTML attributes, not an address,
//   non-empty and made only of ASCII letters, digits and ". _ # -" (class=evens, width=100);
//   any other value, every address (href, src, action, background, ...: src="ico01.gif"),
//   every value of a non-standard attribute (train="K12") and every empty value is written in
//   double quotes, with & and " escaped;
// - void elements (BR, IMG, INPUT, ...) get no end tag and no slash; every other element
//   gets its end tag;
// - in text, every run of white space becomes one blank, and is dropped where it starts or
//   ends a line. Tags of inline elements (SPAN, STRONG, A, ...), comments and other white
//   space do not count in deciding that: a run starts a line when nothing else lies between
//   it and the start of its block (DIV, TD, ...), a block element or a BR before it; it ends
//   a line when nothing else lies between it and the end of its block or a block element
//   after it. A BR after it does not end the line: the blank before a BR stays. A blank
//   right after a blank already written (with only inline tags between) is dropped too. So
//   "<td>\n  <span>" comes out as "<TD><SPAN>", "</strong>\n</strong>\n</td>" as
//   "</STRONG></STRONG></TD>" and "</a>\n  <br>\n  <a" as "</A> <BR><A";
//   PRE, TEXTAREA, SCRIPT and STYLE keep theirs; & < > and no-break spaces are escaped.
//
// Text (outerText, innerText):
// - white space collapsed to blanks, no blank at the start or end of a line;
// - BR gives a line break; a block starts and ends a line; cells of a row are separated by
//   a tab and rows by a line break; line breaks are CR LF;
// - the content of SCRIPT, STYLE, HEAD, TITLE and NOSCRIPT is not text.
#pragma once

#include <string>

#include "platform/browser/dom.h"

namespace browser {

std::string OuterHtml(const Node* node);
std::string InnerHtml(const Node* node);
std::string InnerText(const Node* node);  // also what outerText reads

bool IsVoidElement(std::string_view tag);
bool IsBlockElement(std::string_view tag);

}  // namespace browser
