// The runtime's small services: program directory, files, the browser, the screen,
// whole-URL fetches, formatting, the message loop and the program's end.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/net/net.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_hooks.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32.h"

// Program-wide settings sit in function-local statics, so each is built on first use and a host
// may set them before anything reads them. The message loop, the end request and the end routine
// meet only in one shared end state: a request marks it, the loop sees the mark and hands back the
// stored code, and the end routine runs by a separate call. Opening a URL passes a scheme check
// first, then goes to the host's opener if one is set, otherwise to a child process.
extern char** environ;

namespace {

Text& ProgramDirectoryOverride() {
  static Text directory;
  return directory;
}

runtime::UrlOpener& Opener() {
  static runtime::UrlOpener opener;
  return opener;
}

struct ProgramEndState {
  EventRoutine routine = nullptr;
  bool ran = false;
  bool ended = false;
  int exit_code = 0;
};

ProgramEndState& EndState() {
  static ProgramEndState state;
  return state;
}

// xdg-open with the URL as its one argument: no shell sees it. The intermediate child
// exits at once so the opener never lingers as a zombie.
// Only web addresses go to the opener: it would also open files and run desktop entries.
bool IsWebAddress(const Text& url) {
  // Unsigned, so bytes from 0x80 up are not taken for negative values below 0x20.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  std::string scheme = url.substr(0, url.find("://"));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Without "://" the scheme above is the whole text, so a bare "http" would pass but for the npos
  // test.
  return url.find("://") != Text::npos && (scheme == "http" || scheme == "https");
}

bool SpawnXdgOpen(const Text& url) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
      execvp("xdg-open", argv);
      // _exit skips the exit handlers and stdio buffers copied from the parent by fork.
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // True means the second fork worked; the result of the exec is not waited for.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace runtime {

// "/opt/app//" is kept as "/opt/app" and "/" stays as it is; an empty text brings back the
// executable's own directory.
void SetProgramDirectory(const Text& directory) {
  Text trimmed = directory;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  ProgramDirectoryOverride() = trimmed;
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

int ExitCode() { return EndState().exit_code; }

}  // namespace runtime

Text ProgramDirectory() {
  if (!ProgramDirectoryOverride().empty()) return ProgramDirectoryOverride();
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  // readlink writes no terminating zero, so the length bounds the text.
  Text exe(path, static_cast<std::size_t>(length));
  std::size_t slash = exe.rfind('/');
  return slash == Text::npos || slash == 0 ? Text("/") : exe.substr(0, slash);
}

ByteSet ReadWholeFile(const Text& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ByteSet();
  return ByteSet(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OpenUrlInBrowser(const Text& url) {
  if (!IsWebAddress(url)) return false;
  if (Opener()) return Opener()(url);
  return SpawnXdgOpen(url);
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

ByteSet HttpGetUrl(const Text& url) { return HttpGetWhole(url); }

// Inserted text is not scanned again, and other percent signs stay: "5%% %s %d" with "a%s" gives
// "5% a%s %d".
Text FormatText(const Text& format, const Text& argument) {
  Text result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        result += argument;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        result += '%';
        ++i;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}

void ProcessPendingMessages() { win32::ProcessPendingMessagesOnce(); }

void ProcessPendingMessagesForItems(std::size_t items) { win32::ProcessPendingMessagesTimes(items); }

int RunMessageLoop() {
  MSG message;
  // Testing the mark before each fetch stops the loop right after the handler that ended the
  // program, with queued messages left undispatched.
  while (!EndState().ended && GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  EndState().ended = true;
  return EndState().exit_code;
}

void AtProgramEnd(EventRoutine routine) { EndState().routine = routine; }

void EndProgram(int exit_code) {
  // The first exit code wins.
  if (EndState().ended) return;
  EndState().ended = true;
  EndState().exit_code = exit_code;
  PostQuitMessage(exit_code);
}

bool ProgramEnded() { return EndState().ended; }

void RunProgramEndRoutine() {
  if (EndState().ran) return;
  // Set before the call, so a routine that gets back here does not run twice.
  EndState().ran = true;
  if (EndState().routine != nullptr) EndState().routine();
}
