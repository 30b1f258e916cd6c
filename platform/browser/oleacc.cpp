/*
 * Keeps a table in this process that turns objects into numbers, so that a number sent in a window
 * message can be turned back into its object. LresultFromObject stores a reference under a new
 * cookie; ObjectFromLresult looks the cookie up, hands the object over and drops the entry. Both
 * hold the table's lock while they touch it, so they may run on different threads.
 */
#include "platform/browser/oleacc.h"

#include <deque>
#include <mutex>

#include "platform/ole/automation.h"

const IID IID_IHTMLDocument = {0x626FC520, 0xA41E, 0x11CF, {0xA7, 0x31, 0x00, 0xA0, 0xC9, 0x08, 0x26, 0x37}};
const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct Handed {
  LRESULT cookie;
  AutomationObject object;
};

// Results waiting to be claimed; the oldest go once too many wait.
constexpr std::size_t kMaxWaiting = 64;

struct HandOver {
  std::mutex lock;
  std::deque<Handed> waiting;
  // Counts up from a positive start, so a cookie is neither 0 nor a negative failure code.
  LRESULT next_cookie = 0x10000;
};

HandOver& Table() {
  // never destroyed: releases at exit (a library's exit(), static destructors) still find it
  static auto* table = new HandOver;
  return *table;
}

bool IsDocumentInterface(REFIID riid) {
  return riid == IID_IHTMLDocument || riid == IID_IHTMLDocument2 || riid == IID_IDispatch;
}

}  // namespace

LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM, LPVOID punk) {
  if (punk == nullptr || !IsDocumentInterface(riid)) return static_cast<LRESULT>(E_NOINTERFACE);
  auto* object = static_cast<Dispatch*>(punk);
  // Adopt below takes over this reference for the table; the caller keeps its own.
  object->AddRef();
  HandOver& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  LRESULT cookie = table.next_cookie++;
  table.waiting.push_back({cookie, AutomationObject::Adopt(object)});
  // The 65th entry pushes out the first, whose cookie then gives E_FAIL.
  if (table.waiting.size() > kMaxWaiting) table.waiting.pop_front();
  return cookie;
}

HRESULT WINAPI ObjectFromLresult(LRESULT lResult, REFIID riid, WPARAM, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (lResult <= 0) return E_FAIL;
  if (!IsDocumentInterface(riid)) return E_NOINTERFACE;
  HandOver& table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  for (auto it = table.waiting.begin(); it != table.waiting.end(); ++it) {
    if (it->cookie != lResult) continue;
    // Erasing the entry may drop the last other reference, so the caller's is added before that.
    Dispatch* object = it->object.Get();
    object->AddRef();  // the caller's reference; the table's goes with the entry
    table.waiting.erase(it);
    *ppvObject = object;
    return S_OK;
  }
  return E_FAIL;
}
