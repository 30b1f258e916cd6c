// Cutting the fields the lookup pages show out of whole web replies. Each routine keeps
// no state; the list routines fill a list that the caller owns.
#pragma once

#include "platform/runtime/types.h"

Text StripQuotes(const Text& text);      // every '"' removed
Text StripCommas(const Text& text);      // every ',' removed
Text StripLineBreaks(const Text& text);  // every CR LF pair removed; a lone CR or LF stays

// The piece after the first start marker up to the next end marker, both found ignoring
// case; "获取失败" when either is missing.
Text TextBetween(const Text& text, const Text& start_marker, const Text& end_marker);

// The piece between the first start marker and the first end marker of the whole text,
// both case-sensitive; the empty text when they do not enclose a piece.
Text SliceBetween(const Text& text, const Text& start_marker, const Text& end_marker);

// Every piece that follows a start marker up to the next end marker (ignoring case); the
// search goes on right after each start marker. Mode 1 turns each "<BR>" of a piece into
// a blank. The list ends holding exactly these pieces.
void CollectBetween(const Text& text, const Text& start_marker, const Text& end_marker, List<Text>& result,
                    OptionalArg<int> mode = {});

// Appends every match of the pattern (mode 1: its capture group 1) to the list.
void RegexFindAll(const Text& pattern, const Text& text, List<Text>& result, OptionalArg<int> mode = {});
