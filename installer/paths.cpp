#include "paths.h"

#include <cstdint>
#include <cstring>

#include "text.h"

namespace paths {
namespace {

constexpr size_t kMaxFile = 260;  // MAX_PATH
// 248: Windows wants room left in a folder for an 8.3 file name of 12 characters.
constexpr size_t kMaxFolder = kMaxFile - 12;

bool isSep(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the volume at the start of p: "C:" or "\\host\share".
size_t volumeLen(const std::string& p) {
  if (p.size() >= 2 && p[1] == ':' && isLetter(p[0])) return 2;
  // The shortest share is "\\a\b", five characters. For "\\host\share\x" the result is 12, the
  // length of "\\host\share".
  if (p.size() >= 5 && isSep(p[0]) && isSep(p[1]) && !isSep(p[2])) {
    size_t i = 3;
    while (i < p.size() && !isSep(p[i])) i++;
    if (i + 1 < p.size() && !isSep(p[i + 1])) {
      i++;
      while (i < p.size() && !isSep(p[i])) i++;
      return i;
    }
  }
  return 0;
}

}  // namespace

std::string clean(const std::string& path) {
  const size_t vol = volumeLen(path);
  std::string volume = path.substr(0, vol);
  for (char& c : volume) {
    if (c == '/') c = '\\';
  }
  // A share is always rooted: "\\host\share" means its top folder.
  const bool rooted = vol > 2 || (vol < path.size() && isSep(path[vol]));

  std::vector<std::string> elems;
  size_t dotdots = 0;  // leading ".." of a relative path, kept
  for (size_t i = vol; i < path.size();) {
    while (i < path.size() && isSep(path[i])) i++;
    size_t j = i;
    while (j < path.size() && !isSep(path[j])) j++;
    const std::string e = path.substr(i, j - i);
    i = j;
    if (e.empty() || e == ".") continue;
    if (e == "..") {
      if (elems.size() > dotdots) {
        elems.pop_back();
      } else if (!rooted) {
        elems.push_back(e);
        dotdots++;
      }
      continue;
    }
    elems.push_back(e);
  }

  std::string out = volume;
  if (rooted) out += '\\';
  // A relative path whose first element looks like a drive ("C:", "C:x")
  // keeps ".\" before it: written plainly it would name the drive.
  if (vol == 0 && !rooted && !elems.empty() && volumeLen(elems[0]) == 2) out += ".\\";
  for (size_t i = 0; i < elems.size(); i++) {
    if (i > 0) out += '\\';
    out += elems[i];
  }
  if (elems.empty() && !rooted) out += '.';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  bool any = false;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    // No separator goes after a bare drive: "D:" and "x" give "D:x", which is relative to the
    // drive's current folder, unlike "D:\x".
    const bool bareDrive = out.size() == 2 && volumeLen(out) == 2;
    if (any && !bareDrive && !isSep(out.back())) out += '\\';
    out += p;
    any = true;
  }
  return any ? clean(out) : std::string();
}

std::string unquote(const std::string& typed) {
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') {
    return typed.substr(1, typed.size() - 2);
  }
  return typed;
}

std::string asCreated(const std::string& path) {
  const size_t vol = volumeLen(path);
  std::string out = path.substr(0, vol);
  for (size_t i = vol; i < path.size();) {
    if (isSep(path[i])) {
      out += path[i++];
      continue;
    }
    size_t j = i;
    while (j < path.size() && !isSep(path[j])) j++;
    std::string e = path.substr(i, j - i);
    i = j;
    // Windows drops dots and spaces at the end of a name, so "C:\a. \b" becomes "C:\a\b". "." and
    // ".." are left for clean to resolve.
    if (e != "." && e != "..") {
      while (!e.empty() && (e.back() == '.' || e.back() == ' ')) e.pop_back();
    }
    out += e;
  }
  return clean(out);
}

std::string fileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  std::string out = "file:";
  size_t i = 0;
  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
    out += "//";  // the host follows
    i = 2;
  } else {
    out += "///";
  }
  for (; i < p.size(); i++) {
    // Unsigned, so that bytes from 0x80 up give valid indexes into kHex.
    const unsigned char c = static_cast<unsigned char>(p[i]);
    // strchr also finds the terminating NUL of its string, so a zero byte is ruled out first.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        (c != 0 && std::strchr("!$&'()*+,-./:=@[]_|~", c) != nullptr)) {
      out += static_cast<char>(c);
    } else if (c == ';') {
      out += "%3b";  // Firefox's own spelling, lower case
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string key(const std::string& path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : text::lower(path)) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; i--, h >>= 4) out[i] = kHex[h & 15];
  return out;
}

Limit limit(const std::string& full, bool folder) {
  if (full.find('\0') != std::string::npos) return Limit::nul;
  // Windows counts UTF-16 units, not bytes, and the terminator takes one: a file path of 259 units
  // fits and one of 260 doesn't.
  const size_t units = text::toUtf16(full).size();
  return units >= (folder ? kMaxFolder : kMaxFile) ? Limit::tooLong : Limit::fits;
}

}  // namespace paths
