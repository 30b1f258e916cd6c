#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/browser/browser.h"
#include "platform/browser/html_document.h"
#include "platform/browser/oleacc.h"
#include "platform/browser/page_load.h"
#include "platform/win32/win32.h"

const char kBrowserWindowClass[] = "Shell Embedding";
const char kBrowserDocumentClass[] = "Internet Explorer_Server";

namespace {

using browser::DocumentState;

// What a loading thread hands back. The thread and the control share it, so either may
// go first: a control destroyed meanwhile simply never collects it.
struct LoadSlot {
  unsigned id = 0;
  std::mutex lock;
  std::shared_ptr<DocumentState> result;
};

struct BrowserState {
  HWND document_window = nullptr;
  int ready_state = kReadyStateUninitialized;
  std::shared_ptr<DocumentState> document;
  std::shared_ptr<LoadSlot> loading;
  unsigned next_load = 1;
};

// Controls by window; touched on the GUI thread only.
std::map<HWND, BrowserState>& Controls() {
  static std::map<HWND, BrowserState> controls;
  return controls;
}

BrowserState* Find(HWND control) {
  auto it = Controls().find(control);
  return it == Controls().end() ? nullptr : &it->second;
}

UINT LoadedMessage() {
  static UINT message = RegisterWindowMessageA("TavrelBrowserLoaded");
  return message;
}

UINT GetObjectMessage() {
  static UINT message = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  return message;
}

void StartLoad(HWND control, const browser::PageRequest& request);

// Loads still running when the program ends must not post into a message queue that is
// being torn down. Registered after the queue exists, so it runs before the queue goes.
std::atomic<bool> g_program_ending{false};

void WatchProgramEnd() {
  static bool registered = std::atexit([] { g_program_ending = true; }) == 0;
  (void)registered;
}

// Links, forms and window.navigate of a shown document load into the same control.
browser::NavigateHook HookFor(HWND control) {
  return [control](const std::string& url, const std::string& body, bool post) {
    browser::PageRequest request;
    request.url = codepage::Utf8ToGbk(url);
    request.body = body;
    request.post = post;
    StartLoad(control, request);
  };
}

void Install(HWND control, BrowserState& state, std::shared_ptr<DocumentState> document, int ready_state) {
  document->navigate = HookFor(control);
  state.document = std::move(document);
  state.ready_state = ready_state;
}

void StartLoad(HWND control, const browser::PageRequest& request) {
  BrowserState* state = Find(control);
  if (state == nullptr) return;
  auto slot = std::make_shared<LoadSlot>();
  slot->id = state->next_load++;
  state->loading = slot;
  // Reset at once, so a wait never sees the previous page's state 4.
  Install(control, *state, browser::EmptyDocumentState(codepage::GbkToUtf8(request.url), "loading"),
          kReadyStateLoading);
  UINT loaded = LoadedMessage();
  WatchProgramEnd();
  std::thread([control, request, slot, loaded] {
    std::shared_ptr<DocumentState> page = browser::LoadPage(request);
    {
      std::lock_guard<std::mutex> hold(slot->lock);
      slot->result = std::move(page);
    }
    if (!g_program_ending) PostMessageA(control, loaded, slot->id, 0);
  }).detach();
}

void Collect(HWND control, unsigned id) {
  BrowserState* state = Find(control);
  if (state == nullptr || state->loading == nullptr || state->loading->id != id) return;  // superseded
  std::shared_ptr<DocumentState> page;
  {
    std::lock_guard<std::mutex> hold(state->loading->lock);
    page = std::move(state->loading->result);
  }
  state->loading.reset();
  if (page == nullptr) page = browser::EmptyDocumentState("", "complete");
  Install(control, *state, std::move(page), kReadyStateComplete);
}

void FitDocumentWindow(HWND control) {
  BrowserState* state = Find(control);
  if (state == nullptr || state->document_window == nullptr) return;
  RECT client{};
  GetClientRect(control, &client);
  MoveWindow(state->document_window, 0, 0, client.right - client.left, client.bottom - client.top, FALSE);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    BrowserState& state = Controls()[hwnd];
    Install(hwnd, state, browser::EmptyDocumentState("about:blank", "complete"), kReadyStateUninitialized);
    RECT client{};
    GetClientRect(hwnd, &client);
    state.document_window = CreateWindowExA(0, kBrowserDocumentClass, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                            client.right, client.bottom, hwnd, nullptr, nullptr, nullptr);
    return 0;
  }
  if (message == WM_SIZE) {
    FitDocumentWindow(hwnd);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    Controls().erase(hwnd);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  if (message != 0 && message == LoadedMessage()) {
    Collect(hwnd, static_cast<unsigned>(wparam));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK DocumentWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != 0 && message == GetObjectMessage()) {
    AutomationObject document = BrowserDocument(GetParent(hwnd));
    if (document.IsEmpty()) return 0;
    return LresultFromObject(IID_IHTMLDocument2, wparam, document.Get());
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool RegisterOne(const char* name, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(GetModuleHandleA(nullptr), name, &existing)) return true;
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hbrBackground = nullptr;  // never shown to the user: nothing to paint
  window_class.lpszClassName = name;
  return RegisterClassExA(&window_class) != 0;
}

}  // namespace

bool RegisterBrowserClasses() {
  return RegisterOne(kBrowserWindowClass, ControlProc) && RegisterOne(kBrowserDocumentClass, DocumentWindowProc);
}

namespace {
// Layouts create controls by class name, so the classes exist before any window is loaded.
const bool kClassesRegistered = RegisterBrowserClasses();
}  // namespace

HWND CreateBrowserControl(HWND parent, int x, int y, int width, int height) {
  if (!RegisterBrowserClasses()) return nullptr;
  return CreateWindowExA(0, kBrowserWindowClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void BrowserNavigate(HWND control, const Text& url) {
  browser::PageRequest request;
  request.url = url;
  StartLoad(control, request);
}

void BrowserPost(HWND control, const Text& url, const std::string& body) {
  browser::PageRequest request;
  request.url = url;
  request.body = body;
  request.post = true;
  StartLoad(control, request);
}

int BrowserReadyState(HWND control) {
  BrowserState* state = Find(control);
  return state == nullptr ? kReadyStateUninitialized : state->ready_state;
}

AutomationObject BrowserDocument(HWND control) {
  BrowserState* state = Find(control);
  if (state == nullptr) return {};
  return browser::MakeDocumentObject(state->document);
}

HWND BrowserDocumentWindow(HWND control) {
  BrowserState* state = Find(control);
  return state == nullptr ? nullptr : state->document_window;
}
