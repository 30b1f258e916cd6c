// The runtime's regular expressions. Patterns and texts are GBK; matching runs on
// characters (the text is taken as Unicode, so "." and "[^...]" see a Chinese character as
// one), while "\d", "\s" and "\w" keep their ASCII meaning. Matches come back as the very
// bytes of the text they cover, invalid GBK included. In a pattern, a byte from 0x01 to
// 0x80 that stands alone is the code of that value, so [^\x01-\x80] written in single
// bytes excludes exactly the codes 1 to 128.
//
// A pattern that does not compile matches nothing. Each Test or FindAll has one work
// budget, a little more for a longer text: a pattern that would backtrack without end
// gives up (no match, or the matches found until then) within about a second on 1 MB.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/types.h"

class RegexMatch {
 public:
  RegexMatch() = default;
  RegexMatch(Text whole, std::vector<Text> groups, int position)
      : whole_(std::move(whole)), groups_(std::move(groups)), position_(position) {}

  const Text& Whole() const { return whole_; }
  // Capture group n from 1; group 0 is the whole match. A group that does not exist or
  // took no part in the match gives the empty text.
  Text Group(int n) const;
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  int Position() const { return position_; }  // 1-based byte position in the text
  bool operator==(const RegexMatch&) const = default;

 private:
  Text whole_;
  std::vector<Text> groups_;
  int position_ = 0;
};

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject&);
  RegexObject& operator=(const RegexObject&);

  // Replaces any earlier pattern. The case option is "case-sensitive": not given or true
  // compares letters exactly, false ignores their case. False when the pattern is invalid;
  // the object then matches nothing.
  bool Compile(const Text& pattern, OptionalArg<bool> case_sensitive = {});
  bool IsCompiled() const;

  bool Test(const Text& text) const;  // a match anywhere in the text
  List<RegexMatch> FindAll(const Text& text) const;
  // The matches of FindAll handed over one by one as they are found, none kept.
  void ForEachMatch(const Text& text, const std::function<void(const RegexMatch&)>& visit) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;  // immutable once built, so copies share it
};
