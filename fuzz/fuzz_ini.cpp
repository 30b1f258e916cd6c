// INI files as a user may leave them: reading any file never faults, and writing one key
// loses no other key and no other line.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/runtime/runtime.h"

namespace {

// A name or value that a caller of the write could pass: one line, no '=' in a name.
std::string Clean(std::string text, bool name) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\0' && !(name && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#')))
      clean += c;
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '\t')) clean.pop_back();
  while (!clean.empty() && (clean.front() == ' ' || clean.front() == '\t')) clean.erase(0, 1);
  return clean;
}

// The lines of the file after a UTF-8 mark, as getline gives them, each without its CR.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::istringstream split(text);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(split, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One folder for the whole run, removed at exit (so never destroyed before that).
const std::string& Folder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/tavrel-fuzz-ini-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern));
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return made;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::string section = Clean(input.Piece(16), true);
  const std::string key = Clean(input.Piece(16), true);
  const std::string value = Clean(input.Piece(32), false);
  const std::string file_bytes = input.Rest();
  if (section.empty() || key.empty()) return 0;

  const std::string path = Folder() + "/Config.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file_bytes;
  const std::vector<std::string> before = Lines(path);
  if (!WriteIniText(path, section, key, value)) return 0;
  // A value wholly in double quotes reads back without them, as INI readers take it.
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  const std::string expected = quoted ? value.substr(1, value.size() - 2) : value;
  fuzz::Require(ReadIniText(path, section, key) == expected, "the written value reads back");

  // The key's line changed in place, or new lines were put in: every old line is still
  // there, in order.
  const std::vector<std::string> after = Lines(path);
  if (after.size() == before.size()) {
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i] ? 1 : 0;
    fuzz::Require(changed <= 1, "at most the one line of the key is replaced");
  } else {
    std::size_t at = 0;
    for (const std::string& old : before) {
      while (at < after.size() && after[at] != old) ++at;
      fuzz::Require(at < after.size(), "every old line is kept when lines are added");
      ++at;
    }
  }
  return 0;
}
