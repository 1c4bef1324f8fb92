// Finding programs and writing their command lines: pure functions, shared by
// the Windows layer and the host tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os.h"

namespace os {

// Quotes one argument so that CommandLineToArgvW reads it back unchanged: an
// argument that is empty or holds a space or a tab (or any argument when
// `always` is set) is enclosed in double quotes; a double quote is escaped with
// a backslash, and the backslashes right before it (or before the closing
// quote) are doubled. Anything else stays as it is.
std::string quoteArg(const std::string& arg, bool always = false);

// The program and its arguments, each quoted, joined by single spaces.
std::string commandLine(const std::string& program, const std::vector<Arg>& args);

// Finds the program `name` in the folders of `pathVar` (";"-separated, quotes
// around a folder allowed) as `name` + ".exe", or as `name` when it ends in
// ".exe" (any case). Only .exe files, whatever PATHEXT says: the installer
// starts only powershell.exe and cmd.exe, and a "powershell.bat" earlier on the
// path would run through cmd, which reads the arguments again as its own
// syntax (a temporary folder "...\C&echo" would be split at the "&"). A name
// holding a separator or a drive is only tried as given. `isFile` tells whether
// a file exists there. Returns the path found, or sets *err to the not-found text.
std::string lookPath(const std::string& name, const std::string& pathVar,
                     const std::function<bool(const std::string&)>& isFile, Error* err);

}  // namespace os
