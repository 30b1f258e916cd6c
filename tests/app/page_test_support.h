// What the page tests share: a stand-in that records every request into its own file,
// and reading those requests back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_session.h"

namespace page_tests {

// A session whose stand-in records the raw requests it receives.
class RecordedSession {
 public:
  explicit RecordedSession(std::vector<std::string> standin_args = {})
      : record_path_(NewRecordPath()), session_(WithRecord(std::move(standin_args), record_path_)) {}
  ~RecordedSession() {
    std::error_code ignored;
    std::filesystem::remove(record_path_, ignored);
  }

  testing_support::ProgramSession& operator*() { return session_; }
  testing_support::ProgramSession* operator->() { return &session_; }

  // The request lines ("GET /path HTTP/1.1") of the recorded requests whose target
  // starts with path_prefix, in order.
  std::vector<std::string> RequestLines(const std::string& path_prefix) const {
    std::vector<std::string> lines;
    for (const std::string& request : Requests())
      if (request.find(" " + path_prefix) != std::string::npos)
        lines.push_back(request.substr(0, request.find("\r\n")));
    return lines;
  }

  // Whole raw requests, head and body.
  std::vector<std::string> Requests() const {
    std::ifstream file(record_path_, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    const std::string data = all.str();
    std::vector<std::string> requests;
    for (std::size_t at = 0; at < data.size();) {  // frames: "=== N LENGTH\n" + raw bytes
      const std::size_t line_end = data.find('\n', at);
      if (line_end == std::string::npos) break;
      const std::size_t length = std::stoul(data.substr(data.rfind(' ', line_end) + 1, line_end));
      requests.push_back(data.substr(line_end + 1, length));
      at = line_end + 1 + length;
    }
    return requests;
  }

 private:
  static std::string NewRecordPath() {
    static int serial = 0;
    return (std::filesystem::temp_directory_path() /
            ("tavrel-requests-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
        .string();
  }
  static std::vector<std::string> WithRecord(std::vector<std::string> args, const std::string& path) {
    args.insert(args.begin(), {"--record", path});
    return args;
  }

  std::string record_path_;
  testing_support::ProgramSession session_;
};

using testing_support::Retype;
using testing_support::Rows;
using testing_support::TypeAndClick;

}  // namespace page_tests
