// The WebBrowser control: a child window that loads a page over HTTP and holds its document.
//
// A control is a window of class kBrowserWindowClass; inside it sits the document window
// (kBrowserDocumentClass), which answers WM_HTML_GETOBJECT with the document.
// Each load runs on a thread of its own that posts its results to the GUI thread; the
// document changes only while GUI messages are processed. A control has at most one load in
// flight: a newer navigation ends the older one's transfer at once.
#pragma once

#include "platform/ole/automation.h"
#include "platform/runtime/types.h"
#include "platform/win32/win32_types.h"

extern const char kBrowserWindowClass[];    // "Shell Embedding"
extern const char kBrowserDocumentClass[];  // "Internet Explorer_Server"
// The class a stored layout's WebBrowser control is created with.
inline constexpr char kBrowserClassName[] = "Shell Embedding";

// Ready states as the control reports them.
constexpr int kReadyStateUninitialized = 0;
constexpr int kReadyStateLoading = 1;
constexpr int kReadyStateInteractive = 3;  // the main document is parsed and readable; frames still load
constexpr int kReadyStateComplete = 4;

// Registers the two window classes (once; later calls do nothing). CreateWindowExA with
// kBrowserWindowClass then makes a control. Runs by itself at start-up as well.
bool RegisterBrowserClasses();
// Registers the classes and creates a control as a visible child of parent.
HWND CreateBrowserControl(HWND parent, int x, int y, int width, int height);

// Starts loading url (GBK text). At once the ready state is 1 and the document an empty
// one; once the page is parsed, the state is 3 and the document the page's; once its frames
// are in too (all at once, under one deadline), the state is 4. A failed load (refused,
// time-out, HTTP error status) also ends in 4, with an empty document.
// A newer Navigate supersedes a load still running.
void BrowserNavigate(HWND control, const Text& url);
// As BrowserNavigate, sending a form body with POST.
void BrowserPost(HWND control, const Text& url, const std::string& body);
// 0 before the first navigation and for a window that is not a control.
int BrowserReadyState(HWND control);
// The current document; before the first navigation an empty, complete document.
AutomationObject BrowserDocument(HWND control);
HWND BrowserDocumentWindow(HWND control);
// Ends every load and waits for its thread. The program calls it before it tears anything
// down; controls then load nothing more until they navigate again.
void EndBrowserLoads();
