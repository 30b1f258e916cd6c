/*
 * Keeps a stream in memory as one byte string with one position, driven by member names that
 * Invoke matches in lower case. Text exists only at the edges: writetext encodes it into bytes and
 * readtext decodes it again, both with the current charset. Reading and writing need an open
 * stream and the matching type, while properties can be read and set on a closed one too.
 */
#include "platform/ole/adodb_stream.h"

#include <algorithm>
#include <string>

#include "platform/ole/charset.h"

namespace ole {
namespace {

constexpr int kTypeBinary = 1;
constexpr int kTypeText = 2;
constexpr int kStateClosed = 0;
constexpr int kStateOpen = 1;
constexpr long long kReadAll = -1;

class AdodbStream final : public Dispatch {
 public:
  bool Invoke(std::string_view member, InvokeKind kind, std::vector<AutomationValue>& args,
              AutomationValue& result) override {
    if (kind == InvokeKind::PropertyPut) return Put(member, args.empty() ? AutomationValue() : args[0]);
    // A name that is no property falls through to Call, so a method invoked as a property get
    // still runs.
    if (kind == InvokeKind::PropertyGet && Get(member, result)) return true;
    return Call(member, args, result);
  }

 private:
  bool Get(std::string_view member, AutomationValue& result) const {
    if (member == "type") result = type_;
    else if (member == "mode") result = mode_;
    else if (member == "position") result = static_cast<long long>(position_);
    else if (member == "size") result = static_cast<long long>(bytes_.size());
    else if (member == "state") result = state_;
    else if (member == "charset") result = AutomationValue::FromUtf8(charset_);
    else if (member == "eos") result = position_ >= bytes_.size();
    else return false;
    return true;
  }

  bool Put(std::string_view member, const AutomationValue& value) {
    if (member == "type") {
      const long long type = value.ToInteger();
      // The type can change only at position 0; the bytes stay as they are, so what was written as
      // binary can then be read as text.
      if ((type != kTypeBinary && type != kTypeText) || position_ != 0) return false;
      type_ = static_cast<int>(type);
      return true;
    }
    if (member == "mode") {
      mode_ = static_cast<int>(value.ToInteger());
      return true;
    }
    if (member == "position") {
      const long long position = value.ToInteger();
      // The position may equal the size, which is the end of the stream, but not pass it. Take
      // relies on this when it subtracts the position from the size.
      if (position < 0 || static_cast<unsigned long long>(position) > bytes_.size()) return false;
      position_ = static_cast<std::size_t>(position);
      return true;
    }
    if (member == "charset") {
      const std::string charset = value.ToUtf8();
      if (!IsKnownCharset(charset)) return false;
      charset_ = charset;
      return true;
    }
    return false;
  }

  bool Call(std::string_view member, std::vector<AutomationValue>& args, AutomationValue& result) {
    if (member == "open") {
      // Opening again empties a stream that is already open; type, mode and charset are kept.
      bytes_.clear();
      position_ = 0;
      state_ = kStateOpen;
      return true;
    }
    if (member == "close") {
      if (state_ != kStateOpen) return false;
      bytes_.clear();
      position_ = 0;
      state_ = kStateClosed;
      return true;
    }
    // Every member below needs an open stream; open and close are dealt with above.
    if (state_ != kStateOpen) return false;
    if (member == "write") return type_ == kTypeBinary && !args.empty() && Store(BytesToText(args[0].ToBytes()));
    if (member == "writetext") return type_ == kTypeText && !args.empty() && Store(EncodeCharset(args[0].ToUtf16(), charset_));
    if (member == "read") {
      if (type_ != kTypeBinary) return false;
      result = TextToBytes(Take(args));
      return true;
    }
    if (member == "readtext") {
      if (type_ != kTypeText) return false;
      result = AutomationValue(ReadText(args.empty() ? kReadAll : args[0].ToInteger()));
      return true;
    }
    if (member == "seteos") {
      // Cuts off everything after the position.
      bytes_.resize(position_);
      return true;
    }
    return false;
  }

  // A count of characters stops the position right after them.
  std::u16string ReadText(long long count) {
    const std::size_t start = position_;
    // How many bytes the wanted characters take is not known beforehand, so all the rest is
    // decoded, which moves the position to the end.
    std::u16string text = DecodeCharset(Take({}), charset_);
    if (count < 0 || static_cast<unsigned long long>(count) >= text.size()) return text;
    text.resize(static_cast<std::size_t>(count));
    // Encoding the kept text again tells where it stops: from position 4, one character of two
    // bytes leaves the position at 6.
    position_ = std::min(bytes_.size(), start + EncodeCharset(text, charset_).size());
    return text;
  }

  // Writes over what lies at the position and extends the stream past its end.
  bool Store(const std::string& data) {
    // With 10 bytes and the position at 8, writing 5 grows the stream to 13. At position 2 it
    // stays at 10, and the bytes from 7 on are untouched.
    if (bytes_.size() < position_ + data.size()) bytes_.resize(position_ + data.size());
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += data.size();
    return true;
  }

  // The bytes from the position on (all, or as many as the first argument asks).
  std::string Take(const std::vector<AutomationValue>& args) {
    std::size_t count = bytes_.size() - position_;
    // A missing, empty or negative count means all. With 10 bytes and the position at 7, asking
    // for 5 gives 3.
    if (!args.empty() && !args[0].IsEmpty() && args[0].ToInteger() != kReadAll && args[0].ToInteger() >= 0)
      count = std::min<std::size_t>(count, static_cast<std::size_t>(args[0].ToInteger()));
    std::string taken = bytes_.substr(position_, count);
    position_ += count;
    return taken;
  }

  int type_ = kTypeText;
  int mode_ = 0;
  int state_ = kStateClosed;
  std::string charset_ = "unicode";
  std::string bytes_;
  // Never beyond bytes_.size(); whatever shortens bytes_ must keep it so.
  std::size_t position_ = 0;
};

}  // namespace

AutomationObject CreateAdodbStream() { return AutomationObject::Adopt(new AdodbStream); }

}  // namespace ole
