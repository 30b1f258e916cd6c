// The WebBrowser control: a child window that loads a page over HTTP and holds its document.
//
// A control is a window of class kBrowserWindowClass; inside it sits the document window
// (kBrowserDocumentClass), which answers WM_HTML_GETOBJECT with the document.
// Loading runs on a worker thread that posts its result to the GUI thread; the document
// changes only while GUI messages are processed.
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
constexpr int kReadyStateComplete = 4;

// Registers the two window classes (once; later calls do nothing). CreateWindowExA with
// kBrowserWindowClass then makes a control. Runs by itself at start-up as well.
bool RegisterBrowserClasses();
// Registers the classes and creates a control as a visible child of parent.
HWND CreateBrowserControl(HWND parent, int x, int y, int width, int height);

// Starts loading url (GBK text). At once the ready state is 1 and the document an empty
// one; once the page is in, the state is 4 and the document the page's. A failed load
// (refused, time-out, HTTP error status) also ends in 4, with an empty document.
// A newer Navigate supersedes a load still running.
void BrowserNavigate(HWND control, const Text& url);
// As BrowserNavigate, sending a form body with POST.
void BrowserPost(HWND control, const Text& url, const std::string& body);
// 0 before the first navigation and for a window that is not a control.
int BrowserReadyState(HWND control);
// The current document; before the first navigation an empty, complete document.
AutomationObject BrowserDocument(HWND control);
HWND BrowserDocumentWindow(HWND control);
