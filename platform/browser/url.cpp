#include <string>

#include "platform/browser/html_document.h"

namespace browser {

namespace {

// Only letters, digits, "+", "-" and "." may stand before the colon, so "a/b:c" is a relative
// path.
bool HasScheme(const std::string& reference) {
  std::size_t colon = reference.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = reference[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

// "scheme://host[:port]" of an absolute address, or "" when there is none.
std::string Origin(const std::string& url) {
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {};
  std::size_t path = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, path);
}

std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    bool last = slash == std::string::npos;
    if (part == "..") {
      // The first part is the empty text before the leading slash. It stays, so ".." cannot climb
      // above the root.
      if (parts.size() > 1) parts.pop_back();
      // The empty part gives the path its closing slash: "/a/b/.." becomes "/a/".
      if (last) parts.emplace_back();
    } else if (part == ".") {
      if (last) parts.emplace_back();
    } else {
      parts.push_back(part);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '/';
    joined += parts[i];
  }
  return joined;
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  if (reference.empty()) return base;
  if (HasScheme(reference) || base.empty()) return reference;
  std::string origin = Origin(base);
  if (origin.empty()) return reference;
  if (reference.starts_with("//")) return base.substr(0, base.find(':') + 1) + reference;
  std::string base_path = base.substr(origin.size());
  std::size_t base_query = base_path.find_first_of("?#");
  std::string path_only = base_query == std::string::npos ? base_path : base_path.substr(0, base_query);
  if (path_only.empty()) path_only.push_back('/');
  if (reference[0] == '#') return base.substr(0, base.find('#')) + reference;
  if (reference[0] == '?') return origin + path_only + reference;
  std::size_t suffix_at = reference.find_first_of("?#");
  std::string ref_path = reference.substr(0, suffix_at);
  std::string suffix = suffix_at == std::string::npos ? "" : reference.substr(suffix_at);
  std::string joined = ref_path[0] == '/' ? ref_path : path_only.substr(0, path_only.rfind('/') + 1) + ref_path;
  return origin + RemoveDotSegments(joined) + suffix;
}

std::string UrlHost(const std::string& url) {
  std::string origin = Origin(url);
  if (origin.empty()) return {};
  std::string host = origin.substr(origin.find("://") + 3);
  // The user part goes before the port is cut off, since it may hold a colon of its own.
  std::size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  // An IPv6 host has colons inside its brackets, so it ends at the bracket.
  if (!host.empty() && host[0] == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace browser
