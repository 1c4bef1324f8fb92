/*
 * Writes command lines that the started program can split back into the same arguments, and
 * searches a PATH value for an .exe. commandLine passes the program and then each argument through
 * quoteArg; lookPath cuts the search path with split and asks the caller's isFile about each
 * candidate. No state is kept, so the results depend only on the arguments and on what isFile
 * answers.
 */
#include "cmdline.h"

#include "paths.h"

namespace os {
namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

std::string asciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

}  // namespace

std::string quoteArg(const std::string& arg, bool always) {
  const bool enclose = always || arg.empty() || arg.find_first_of(" \t") != std::string::npos;
  if (!enclose && arg.find('"') == std::string::npos) return arg;
  std::string out;
  if (enclose) out += '"';
  // Length of the backslash run just before the current character. The run is already in out, so a
  // quote after two backslashes adds three more: two double the run and one escapes the quote.
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      slashes++;
    } else if (c == '"') {
      out.append(slashes + 1, '\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  if (enclose) {
    out.append(slashes, '\\');
    out += '"';
  }
  return out;
}

std::string commandLine(const std::string& program, const std::vector<Arg>& args) {
  std::string out = quoteArg(program);
  for (const Arg& a : args) {
    out += ' ';
    out += quoteArg(a.text, a.quoted);
  }
  return out;
}

std::string lookPath(const std::string& name, const std::string& pathVar,
                     const std::function<bool(const std::string&)>& isFile, Error* err) {
  // The size test is strict, so a bare ".exe" counts as a name without an extension.
  const bool hasExe = name.size() > 4 && asciiLower(name.substr(name.size() - 4)) == ".exe";
  const auto tryIn = [&](const std::string& base) -> std::string {
    const std::string file = hasExe ? base : base + ".exe";
    return isFile(file) ? file : std::string();
  };

  const bool direct = name.find_first_of("\\/:") != std::string::npos;
  if (direct) {
    const std::string found = tryIn(name);
    if (!found.empty()) return found;
  } else {
    for (std::string dir : split(pathVar, ';')) {
      if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') {
        dir = dir.substr(1, dir.size() - 2);
      }
      // Joined with an empty folder, the bare name would be looked up in the current folder.
      if (dir.empty()) continue;
      const std::string found = tryIn(paths::join({dir, name}));
      if (!found.empty()) return found;
    }
  }
  *err = "exec: \"" + name + "\": executable file not found in %PATH%";
  return std::string();
}

}  // namespace os
