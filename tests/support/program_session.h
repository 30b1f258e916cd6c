// Runs the whole program headless against the stand-in services: starts a stand-in on a
// free loopback port, writes Config.ini into a fresh program directory pointing at it,
// and drives the program through tavrel-driver.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// A child process with pipes to its standard input and output.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  bool Start(const std::vector<std::string>& argv) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A test killed outright leaves no stand-in or driver behind: they end with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
    return in_ != nullptr && out_ != nullptr;
  }

  void Write(const std::string& text) {
    if (in_ == nullptr) return;
    std::fputs(text.c_str(), in_);
    std::fflush(in_);
  }

  // One line without its end; false at the end of the output.
  bool ReadLine(std::string* line) {
    line->clear();
    if (out_ == nullptr) return false;
    int c;
    while ((c = std::fgetc(out_)) != EOF) {
      if (c == '\n') return true;
      *line += static_cast<char>(c);
    }
    return !line->empty();
  }

  pid_t pid() const { return pid_; }

  int Wait() {
    if (pid_ <= 0) return -1;
    if (in_ != nullptr) std::fclose(in_), in_ = nullptr;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Stop() {
    if (in_ != nullptr) std::fclose(in_), in_ = nullptr;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_ != nullptr) std::fclose(out_), out_ = nullptr;
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

class ProgramSession {
 public:
  // standin_args: extra switches for the stand-in (e.g. {"--version", "1.1"}).
  explicit ProgramSession(const std::vector<std::string>& standin_args = {}, bool with_standin = true) {
    char pattern[] = "/tmp/tavrel-program-XXXXXX";
    directory_ = mkdtemp(pattern);
    std::filesystem::path program_dir(TAVREL_PROGRAM_DIR);
    std::error_code ignored;
    std::filesystem::copy_file(program_dir / "ico.png", directory_ + "/ico.png", ignored);
    std::string base = "http://127.0.0.1:9";  // nothing listens on the discard port
    if (with_standin) {
      std::vector<std::string> argv = {"python3", std::string(TAVREL_SOURCE_DIR) + "/tests/standin/standin.py",
                                       "--port", "0"};
      argv.insert(argv.end(), standin_args.begin(), standin_args.end());
      standin_.Start(argv);
      std::string line;
      while (standin_.ReadLine(&line)) {
        if (line.rfind("PORT ", 0) == 0) {
          port_ = std::atoi(line.c_str() + 5);
          break;
        }
      }
      base = "http://127.0.0.1:" + std::to_string(port_);
    }
    std::ofstream config(directory_ + "/Config.ini", std::ios::binary);
    config << "[Services]\r\n";
    for (const char* key : {"UpdateServer", "MobileService", "DirectorySite", "IpSite", "TimetableSite", "IdCardForm"})
      config << key << "=" << base << "\r\n";
    config << "DownloadServer=http://127.0.0.1\r\n";
    config.close();
    driver_.Start({TAVREL_DRIVER, "--program-dir", directory_});
  }

  ~ProgramSession() {
    driver_.Stop();
    standin_.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Sends one command (fields joined by TAB) and gives its answer lines.
  std::vector<std::string> Command(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    driver_.Write(line + "\n");
    std::vector<std::string> answer;
    std::string reply;
    while (driver_.ReadLine(&reply) && reply != ".") answer.push_back(reply);
    return answer;
  }

  // The single line a command answers, or "" when it answered none.
  std::string One(const std::vector<std::string>& fields) {
    std::vector<std::string> answer = Command(fields);
    return answer.empty() ? std::string() : answer.front();
  }

  // Points one service of Config.ini at another base address; read at "start".
  void SetService(const std::string& key, const std::string& base) {
    const std::string path = directory_ + "/Config.ini";
    std::ifstream old_config(path, std::ios::binary);
    std::string config, line;
    while (std::getline(old_config, line))
      config += (line.starts_with(key + "=") ? key + "=" + base + "\r" : line) + "\n";
    old_config.close();
    std::ofstream(path, std::ios::binary) << config;
  }

  int port() const { return port_; }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  int port_ = 0;
  Child standin_;
  Child driver_;
};

// Replaces what an edit box holds: backspaces over any earlier text, then the new one.
inline void Retype(ProgramSession& session, const char* window, const char* box, const std::string& text) {
  session.One({"type", window, box, std::string(32, '\b') + text});
}

// Types a key into the page's input box 编辑框1 and clicks one of its buttons.
inline void TypeAndClick(ProgramSession& session, const char* window, const std::string& key, const char* button) {
  Retype(session, window, "编辑框1", key);
  session.One({"click", window, button});
}

// A list view's rows, cells joined by TAB.
inline std::vector<std::string> Rows(ProgramSession& session, const char* window, const char* list) {
  return session.Command({"rows", window, list});
}

}  // namespace testing_support
