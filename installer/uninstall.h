// The uninstaller left in the install folder: the batch file "udalit.bat".
#pragma once

#include <string>
#include <vector>

#include "os.h"

// The batch file's text: 30 lines, CR LF after every line, UTF-8 without a
// byte-order mark. `title` stands plain in the window title and the heading, and inside
// the PowerShell single quotes escaped by psEscape; `files` are the names of
// the files it deletes from its own folder (payload::fileNames()).
std::string uninstallText(const std::string& title, const std::vector<std::string>& files);

// Where writeUninstall puts the file: "udalit.bat" in `installDir`.
std::string uninstallPath(const std::string& installDir);

// Writes "udalit.bat" into `installDir`. A failure is not reported: the
// installation is complete without it.
void writeUninstall(os::System& sys, const std::string& installDir);
