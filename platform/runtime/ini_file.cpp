// INI files as the runtime reads and writes them: sections and keys ignore case,
// values are trimmed, everything else in the file is kept as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

constexpr const char kUtf8Mark[] = "\xEF\xBB\xBF";

// A file's lines as it holds them, and whether it begins with a UTF-8 byte-order mark.
struct IniLines {
  std::vector<Text> lines;
  bool utf8_mark = false;
};

enum class ReadResult { Read, Missing, Unreadable };

// Reads the whole file; a file that is not there is Missing, one that is there and cannot
// be read (no permission, a folder, a pipe or device, an error midway) is Unreadable.
ReadResult ReadWhole(const Text& file, Text* bytes) {
  bytes->clear();
  // Opening a named pipe waits for a writer, and a device may never end: only a regular
  // file is opened, and without blocking in case the path was swapped since the check.
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  if (!S_ISREG(info.st_mode)) return ReadResult::Unreadable;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ReadResult::Unreadable;
  }
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return ReadResult::Unreadable;
    }
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return ReadResult::Read;
}

IniLines SplitLines(const Text& bytes) {
  IniLines ini;
  std::size_t start = 0;
  if (bytes.rfind(kUtf8Mark, 0) == 0) {
    // A file saved by an editor that marks UTF-8 must still open with its first section.
    ini.utf8_mark = true;
    start = 3;
  }
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == Text::npos) end = bytes.size();
    Text line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

std::vector<Text> ReadLines(const Text& file) {
  Text bytes;
  if (ReadWhole(file, &bytes) != ReadResult::Read) return {};
  return SplitLines(bytes).lines;
}

// The file a path names once every symbolic link on the way is followed, so that a write
// replaces the target and keeps the link. The path itself when it is no link.
Text ThroughLinks(const Text& file) {
  Text path = file;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
    if (length < 0) return path;
    Text next(target, static_cast<std::size_t>(length));
    if (next.empty() || next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != Text::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return path;
}

// Writes the text beside the file and renames it over the file: a crash or a full disk
// midway leaves the old file whole. The new file keeps the old one's permissions.
bool ReplaceFile(const Text& file, const Text& text) {
  const std::size_t slash = file.rfind('/');
  Text temporary = (slash == Text::npos ? Text() : file.substr(0, slash + 1)) + ".ini-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  struct stat old_info {};
  const mode_t mode = stat(file.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0644;
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t written = 0; ok && written < text.size();) {
    const ssize_t now = write(fd, text.data() + written, text.size() - written);
    if (now < 0 && errno == EINTR) continue;
    ok = now > 0;
    if (ok) written += static_cast<std::size_t>(now);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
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
  const Text target = ThroughLinks(file);
  Text bytes;
  // A file that is there but cannot be read is never replaced: that would lose it.
  if (ReadWhole(target, &bytes) == ReadResult::Unreadable) return false;
  IniLines ini = SplitLines(bytes);
  std::vector<Text>& lines = ini.lines;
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
  Text text = ini.utf8_mark ? Text(kUtf8Mark) : Text();
  for (const Text& line : lines) text += line + "\r\n";
  return ReplaceFile(target, text);
}
