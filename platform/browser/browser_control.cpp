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

// One load: its thread, the flag that ends its transfers, and what it hands back. The thread
// and the GUI share it; the thread is joined on the GUI thread, when its last message arrives,
// when a later load starts, or at the program's end.
struct Load {
  unsigned id = 0;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  std::mutex lock;
  std::shared_ptr<DocumentState> parsed;                // the main document, once parsed
  std::vector<std::shared_ptr<DocumentState>> frames;  // once every frame is in
  bool frames_in = false;
  std::thread thread;
};

struct BrowserState {
  HWND document_window = nullptr;
  int ready_state = kReadyStateUninitialized;
  std::shared_ptr<DocumentState> document;
  std::shared_ptr<Load> loading;  // at most one load in flight
};

// Controls by window; touched on the GUI thread only.
std::map<HWND, BrowserState>& Controls() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* controls = new std::map<HWND, BrowserState>;
  return *controls;
}

// Every load whose thread is not joined yet, superseded ones included; GUI thread only.
std::vector<std::shared_ptr<Load>>& Loads() {
  static std::vector<std::shared_ptr<Load>> loads;
  return loads;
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

// Joins the threads of the loads that have ended (all of them when `every` is set, after
// cancelling them).
void JoinLoads(bool every) {
  auto& loads = Loads();
  if (every)
    for (auto& load : loads) load->cancel = true;
  for (auto it = loads.begin(); it != loads.end();) {
    if (!every && !(*it)->finished) {
      ++it;
      continue;
    }
    if ((*it)->thread.joinable()) (*it)->thread.join();
    it = loads.erase(it);
  }
}

// A safety net for processes that end without EndBrowserLoads: registered after what the
// loaders use exists, so it runs before that is destroyed.
void WatchProgramEnd() {
  static bool registered = [] {
    // The tables the loaders use are made first, so they are torn down after the loaders end.
    Loads();
    codepage::GbkToUtf8("\xB1\xB1");
    return std::atexit(EndBrowserLoads) == 0;
  }();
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

void Supersede(BrowserState& state) {
  if (state.loading != nullptr) state.loading->cancel = true;
  state.loading.reset();
}

void StartLoad(HWND control, const browser::PageRequest& request) {
  BrowserState* state = Find(control);
  if (state == nullptr) return;
  WatchProgramEnd();
  Supersede(*state);
  JoinLoads(false);
  static unsigned next_load = 1;
  auto load = std::make_shared<Load>();
  load->id = next_load++;
  state->loading = load;
  // Reset at once, so a wait never sees the previous page's state 4.
  Install(control, *state, browser::EmptyDocumentState(codepage::GbkToUtf8(request.url), "loading"),
          kReadyStateLoading);
  UINT loaded = LoadedMessage();
  Load* shared = load.get();  // Loads() keeps it alive until the thread is joined
  load->thread = std::thread([control, request, shared, loaded] {
    std::vector<std::shared_ptr<DocumentState>> frames =
        browser::LoadPage(request, shared->cancel, [&](std::shared_ptr<DocumentState> page) {
          // A page without frames is complete at once: its one message below carries it, which
          // spares the GUI thread a wake-up.
          bool has_frames = !page->frames.empty();
          {
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->parsed = std::move(page);
          }
          if (has_frames && !shared->cancel) PostMessageA(control, loaded, shared->id, kReadyStateInteractive);
        });
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->frames = std::move(frames);
      shared->frames_in = true;
    }
    if (!shared->cancel) PostMessageA(control, loaded, shared->id, kReadyStateComplete);
    shared->finished = true;
  });
  Loads().push_back(std::move(load));
}

// The loading thread's messages: the main document (3), then its frames (4).
void Collect(HWND control, unsigned id, int stage) {
  BrowserState* state = Find(control);
  if (state == nullptr || state->loading == nullptr || state->loading->id != id) return;  // superseded
  Load& load = *state->loading;
  std::shared_ptr<DocumentState> parsed;
  std::vector<std::shared_ptr<DocumentState>> frames;
  bool frames_in = false;
  {
    std::lock_guard<std::mutex> hold(load.lock);
    parsed = std::move(load.parsed);
    // The frames may be in already when the first message is read: they wait for the last.
    frames_in = load.frames_in && stage == kReadyStateComplete;
    if (frames_in) frames = std::move(load.frames);
  }
  if (parsed != nullptr) Install(control, *state, std::move(parsed), kReadyStateInteractive);
  if (!frames_in) return;
  DocumentState& document = *state->document;
  if (document.frames.size() == frames.size()) document.frames = std::move(frames);
  document.ready_state = "complete";
  state->ready_state = kReadyStateComplete;
  state->loading.reset();
  JoinLoads(false);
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
    if (BrowserState* state = Find(hwnd)) Supersede(*state);
    Controls().erase(hwnd);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  if (message != 0 && message == LoadedMessage()) {
    Collect(hwnd, static_cast<unsigned>(wparam), static_cast<int>(lparam));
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

void EndBrowserLoads() { JoinLoads(true); }

HWND BrowserDocumentWindow(HWND control) {
  BrowserState* state = Find(control);
  return state == nullptr ? nullptr : state->document_window;
}
