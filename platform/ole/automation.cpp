/*
 * Carries late-bound calls from a member name to a Dispatch object and converts the variants that
 * travel with them. AutomationObject is a counting handle: it lower-cases the name, calls Invoke
 * with the right InvokeKind and turns a refused call into an empty value. AutomationValue holds
 * one kind at a time, and its numeric accessors go through ToNumber while its text accessors go
 * through ToUtf16. Objects come from a ProgID table guarded by RegistryLock, which the first
 * CreateAutomationObject call fills with the built-in factories.
 */
#include "platform/ole/automation.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ole/builtin_objects.h"
#include "platform/win32/codepage.h"

namespace {

std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// The table is built on first use, so a registration made during static initialisation finds it
// ready. Hold RegistryLock for as long as the returned reference is in use.
std::map<std::string, std::function<AutomationObject()>>& Registry() {
  static std::map<std::string, std::function<AutomationObject()>> registry;
  return registry;
}

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// ---- AutomationObject

AutomationObject AutomationObject::Adopt(Dispatch* object) {
  AutomationObject result;
  // No AddRef here: a new Dispatch starts with a count of 1, and that reference now belongs to the
  // result.
  result.object_ = object;
  return result;
}

AutomationObject::AutomationObject(const AutomationObject& other) : object_(other.object_) {
  if (object_ != nullptr) object_->AddRef();
}

AutomationObject::AutomationObject(AutomationObject&& other) noexcept : object_(other.object_) {
  other.object_ = nullptr;
}

AutomationObject& AutomationObject::operator=(const AutomationObject& other) {
  if (this == &other) return *this;
  // The new object is counted before the old one is released. If both handles share one object, or
  // the old object holds the last other reference to the new one, releasing first could delete it.
  if (other.object_ != nullptr) other.object_->AddRef();
  Release();
  object_ = other.object_;
  return *this;
}

AutomationObject& AutomationObject::operator=(AutomationObject&& other) noexcept {
  if (this == &other) return *this;
  Release();
  object_ = other.object_;
  other.object_ = nullptr;
  return *this;
}

AutomationObject::~AutomationObject() { Release(); }

void AutomationObject::Release() {
  // The member is cleared before the count drops, so a destructor that reaches back to this handle
  // finds it empty and cannot release twice.
  Dispatch* object = object_;
  object_ = nullptr;
  if (object != nullptr) object->Release();
}

AutomationValue AutomationObject::Read(std::string_view member) const {
  AutomationValue result;
  if (object_ == nullptr) return result;
  std::vector<AutomationValue> args;
  // A failed Invoke may already have written to result, so a fresh empty value is returned
  // instead.
  if (!object_->Invoke(Lower(member), InvokeKind::PropertyGet, args, result)) return AutomationValue();
  return result;
}

bool AutomationObject::Write(std::string_view member, const AutomationValue& value) const {
  if (object_ == nullptr) return false;
  std::vector<AutomationValue> args{value};
  AutomationValue ignored;
  return object_->Invoke(Lower(member), InvokeKind::PropertyPut, args, ignored);
}

AutomationValue AutomationObject::Call(std::string_view member) const {
  std::vector<AutomationValue> args;
  return CallByRef(member, args);
}

// args is this call's own copy, so what the callee writes back is lost; use CallByRef to see it.
AutomationValue AutomationObject::Call(std::string_view member, std::vector<AutomationValue> args) const {
  return CallByRef(member, args);
}

AutomationValue AutomationObject::CallByRef(std::string_view member, std::vector<AutomationValue>& args) const {
  AutomationValue result;
  if (object_ == nullptr) return result;
  if (!object_->Invoke(Lower(member), InvokeKind::Method, args, result)) return AutomationValue();
  return result;
}

Text AutomationObject::ReadText(std::string_view member) const { return Read(member).ToText(); }
double AutomationObject::ReadNumber(std::string_view member) const { return Read(member).ToNumber(); }
AutomationObject AutomationObject::ReadObject(std::string_view member) const { return Read(member).ToObject(); }

// ---- AutomationValue

AutomationValue::AutomationValue(bool value) : kind_(ValueKind::Bool), bool_(value) {}
AutomationValue::AutomationValue(int value) : kind_(ValueKind::Integer), integer_(value) {}
AutomationValue::AutomationValue(long long value) : kind_(ValueKind::Integer), integer_(value) {}
AutomationValue::AutomationValue(double value) : kind_(ValueKind::Double), double_(value) {}
AutomationValue::AutomationValue(const Text& gbk) : kind_(ValueKind::String), string_(codepage::GbkToUtf16(gbk)) {}
// Without this overload a string literal would convert to bool. A null pointer becomes an empty
// String, not an Empty value.
AutomationValue::AutomationValue(const char* gbk) : AutomationValue(Text(gbk == nullptr ? "" : gbk)) {}
AutomationValue::AutomationValue(std::u16string utf16) : kind_(ValueKind::String), string_(std::move(utf16)) {}
AutomationValue::AutomationValue(const ByteSet& bytes) : kind_(ValueKind::Bytes), bytes_(bytes) {}
// kind_ is declared before object_ and so is initialised first, which lets IsEmpty look at the
// argument before it is moved from.
AutomationValue::AutomationValue(AutomationObject object)
    : kind_(object.IsEmpty() ? ValueKind::Empty : ValueKind::Object), object_(std::move(object)) {}

AutomationValue AutomationValue::Null() {
  AutomationValue value;
  value.kind_ = ValueKind::Null;
  return value;
}

AutomationValue AutomationValue::FromUtf8(std::string_view utf8) { return AutomationValue(codepage::Utf8ToUtf16(utf8)); }

void AutomationValue::Clear() { *this = AutomationValue(); }

double AutomationValue::ToNumber() const {
  switch (kind_) {
    case ValueKind::Bool:
      return bool_ ? -1.0 : 0.0;  // automation's true is -1
    case ValueKind::Integer:
      return static_cast<double>(integer_);
    case ValueKind::Double:
      return double_;
    case ValueKind::String: {
      std::string narrow = codepage::Utf16ToUtf8(string_);
      char* end = nullptr;
      // strtod takes the longest numeric start: "12abc" gives 12, while "abc" leaves end at the
      // beginning and gives 0. The finite check turns "inf" and "nan" into 0 as well.
      double value = std::strtod(narrow.c_str(), &end);
      if (end == narrow.c_str() || !std::isfinite(value)) return 0.0;
      return value;
    }
    default:
      return 0.0;
  }
}

long long AutomationValue::ToInteger() const {
  double value = ToNumber();
  // Casting a double outside the range of long long is undefined, so the limits sit just inside
  // 2^63, about 9.22e18. The test is written as a negation so that NaN, which fails both
  // comparisons, also gives 0. The cast drops the fraction: -2.7 becomes -2.
  if (!(value > -9.2e18 && value < 9.2e18)) return 0;
  return static_cast<long long>(value);
}

bool AutomationValue::ToBool() const { return ToNumber() != 0.0 || (kind_ == ValueKind::String && ToUtf8() == "true"); }

std::u16string AutomationValue::ToUtf16() const {
  switch (kind_) {
    case ValueKind::String:
      return string_;
    case ValueKind::Bool:
      return bool_ ? u"True" : u"False";
    case ValueKind::Integer:
      return codepage::Utf8ToUtf16(std::to_string(integer_));
    case ValueKind::Double: {
      char buffer[64];
      // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 2.0
      // prints as 2.
      std::snprintf(buffer, sizeof buffer, "%.15g", double_);
      return codepage::Utf8ToUtf16(buffer);
    }
    default:
      return u"";
  }
}

Text AutomationValue::ToText() const {
  if (kind_ == ValueKind::String) return codepage::Utf16ToGbk(string_);
  return codepage::Utf16ToGbk(ToUtf16());
}

std::string AutomationValue::ToUtf8() const { return codepage::Utf16ToUtf8(ToUtf16()); }

ByteSet AutomationValue::ToBytes() const { return kind_ == ValueKind::Bytes ? bytes_ : ByteSet(); }

AutomationObject AutomationValue::ToObject() const {
  return kind_ == ValueKind::Object ? object_ : AutomationObject();
}

// ---- ProgIDs

AutomationObject CreateAutomationObject(const Text& prog_id) {
  static std::once_flag registered;
  // This must run before RegistryLock is taken, because RegisterProgId locks the same
  // non-recursive mutex.
  std::call_once(registered, ole::RegisterBuiltinObjects);
  std::function<AutomationObject()> factory;
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    auto it = Registry().find(Lower(prog_id));
    if (it == Registry().end()) return AutomationObject();
    // The factory is copied out and run after the lock is gone, so it may itself create objects or
    // register ProgIDs without deadlock.
    factory = it->second;
  }
  return factory();
}

void RegisterProgId(std::string_view prog_id, std::function<AutomationObject()> factory) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  // A later registration of the same name, in whatever case, replaces the earlier one.
  Registry()[Lower(prog_id)] = std::move(factory);
}
