// Late-bound automation: objects reached by member name, values passed as variants.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/types.h"

class AutomationValue;

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// What an automation object implements. Member names arrive lower-cased, so every
// member is matched ignoring case. Returns false for an unknown member or bad arguments;
// arguments may be written back (by-reference passing).
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  virtual bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
                      AutomationValue& result) = 0;
  void AddRef() { references_.fetch_add(1); }
  void Release() {
    if (references_.fetch_sub(1) == 1) delete this;
  }

 private:
  std::atomic<int> references_{1};
};

// A counted reference to an automation object; copying adds a reference.
class AutomationObject {
 public:
  AutomationObject() = default;
  // Takes over one reference the caller owns.
  static AutomationObject Adopt(Dispatch* object);
  AutomationObject(const AutomationObject& other);
  AutomationObject(AutomationObject&& other) noexcept;
  AutomationObject& operator=(const AutomationObject& other);
  AutomationObject& operator=(AutomationObject&& other) noexcept;
  ~AutomationObject();

  bool IsEmpty() const { return object_ == nullptr; }
  void Release();
  Dispatch* Get() const { return object_; }
  bool operator==(const AutomationObject& other) const { return object_ == other.object_; }

  // Every call on an empty object, or of an unknown member, gives an empty value.
  AutomationValue Read(std::string_view member) const;
  bool Write(std::string_view member, const AutomationValue& value) const;
  AutomationValue Call(std::string_view member) const;
  AutomationValue Call(std::string_view member, std::vector<AutomationValue> args) const;
  // The arguments are passed by reference: the callee may change them.
  AutomationValue CallByRef(std::string_view member, std::vector<AutomationValue>& args) const;

  // Reads converted on the spot (empty object: empty text, 0, empty object).
  Text ReadText(std::string_view member) const;
  double ReadNumber(std::string_view member) const;
  AutomationObject ReadObject(std::string_view member) const;

 private:
  Dispatch* object_ = nullptr;
};

enum class ValueKind { Empty, Null, Bool, Integer, Double, String, Bytes, Object };

// A variant. Strings are held as UTF-16, as the automation interfaces hand them over;
// conversion to and from a GBK Text happens at the accessors.
class AutomationValue {
 public:
  AutomationValue() = default;
  AutomationValue(bool value);           // NOLINT
  AutomationValue(int value);            // NOLINT
  AutomationValue(long long value);      // NOLINT
  AutomationValue(double value);         // NOLINT
  AutomationValue(const Text& gbk);      // NOLINT
  AutomationValue(const char* gbk);      // NOLINT
  AutomationValue(std::u16string utf16); // NOLINT
  AutomationValue(const ByteSet& bytes); // NOLINT: a byte array
  AutomationValue(AutomationObject object);  // NOLINT
  static AutomationValue Null();
  static AutomationValue FromUtf8(std::string_view utf8);

  ValueKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == ValueKind::Empty; }
  void Clear();

  // Conversions as the automation runtime makes them: numbers from numeric strings,
  // strings from numbers, "True"/"False" from booleans; empty on failure.
  double ToNumber() const;
  long long ToInteger() const;
  bool ToBool() const;
  Text ToText() const;  // GBK; characters GBK cannot hold become '?'
  std::u16string ToUtf16() const;
  std::string ToUtf8() const;
  ByteSet ToBytes() const;  // a byte array's bytes; empty for any other kind
  AutomationObject ToObject() const;

  const std::u16string& StringValue() const { return string_; }
  const ByteSet& BytesValue() const { return bytes_; }

 private:
  ValueKind kind_ = ValueKind::Empty;
  bool bool_ = false;
  long long integer_ = 0;
  double double_ = 0;
  std::u16string string_;
  ByteSet bytes_;
  AutomationObject object_;
};

// Creates an object by ProgID (ignoring case); unknown ProgIDs give an empty object.
AutomationObject CreateAutomationObject(const Text& prog_id);
void RegisterProgId(std::string_view prog_id, std::function<AutomationObject()> factory);
