// INI files as the runtime reads and writes them: sections and keys ignore case,
// values are trimmed, everything else in the file is kept as it was.
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/runtime/runtime.h"

namespace {

Text Trim(const Text& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == Text::npos) return Text();
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool SameIgnoringCase(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::vector<Text> ReadLines(const Text& file) {
  std::vector<Text> lines;
  std::ifstream in(file, std::ios::binary);
  Text line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A file saved by an editor that marks UTF-8 must still open with its first section.
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    lines.push_back(line);
  }
  return lines;
}

// The section a line opens, or false when it opens none.
bool SectionOf(const Text& line, Text* name) {
  Text trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
  *name = Trim(trimmed.substr(1, trimmed.size() - 2));
  return true;
}

bool KeyOf(const Text& line, Text* key, Text* value) {
  Text trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return false;
  std::size_t equals = trimmed.find('=');
  if (equals == Text::npos) return false;
  *key = Trim(trimmed.substr(0, equals));
  *value = Trim(trimmed.substr(equals + 1));
  if (value->size() >= 2 && value->front() == '"' && value->back() == '"') *value = value->substr(1, value->size() - 2);
  return true;
}

}  // namespace

Text ReadIniText(const Text& file, const Text& section, const Text& key, const Text& fallback) {
  bool in_section = false;
  for (const Text& line : ReadLines(file)) {
    Text name, found_key, value;
    if (SectionOf(line, &name)) {
      in_section = SameIgnoringCase(name, section);
    } else if (in_section && KeyOf(line, &found_key, &value) && SameIgnoringCase(found_key, key)) {
      return value;
    }
  }
  return fallback;
}

bool WriteIniText(const Text& file, const Text& section, const Text& key, const Text& value) {
  std::vector<Text> lines = ReadLines(file);
  const Text entry = key + "=" + value;
  int section_line = -1;
  int section_end = -1;
  bool written = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    Text name, found_key, found_value;
    if (SectionOf(lines[i], &name)) {
      if (section_line >= 0) break;
      if (SameIgnoringCase(name, section)) section_line = static_cast<int>(i);
      continue;
    }
    if (section_line < 0) continue;
    if (!Trim(lines[i]).empty()) section_end = static_cast<int>(i);
    if (KeyOf(lines[i], &found_key, &found_value) && SameIgnoringCase(found_key, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written && section_line >= 0) {
    int after = section_end >= 0 ? section_end : section_line;
    lines.insert(lines.begin() + after + 1, entry);
  } else if (!written) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  // Write beside and rename, so a failure never leaves half a file.
  const Text temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const Text& line : lines) out << line << "\r\n";
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), file.c_str()) == 0;
}
