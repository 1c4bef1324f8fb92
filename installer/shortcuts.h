// The shortcuts: a Windows PowerShell script, composed from fixed text and the
// quoted build values, written to a temporary file and run.
#pragma once

#include <string>

#include "os.h"

// The characters between PowerShell's single quotes, with every quote doubled.
// Windows PowerShell closes a single-quoted string not only at ' but also at the
// typographic quotes U+2018, U+2019, U+201A and U+201B; each of the five is
// doubled as itself, as PowerShell's own quoting does. Everything else, invalid
// UTF-8 included, is kept.
std::string psEscape(const std::string& value);

// The value between single quotes, escaped by psEscape.
std::string psQuote(const std::string& value);

// The 31-line script that makes the four shortcuts on the desktop and in the
// Start-menu folder named by `title`, for the page `fileName` in the full
// folder `installDir`. LF line ends.
std::string shortcutScript(const std::string& title, const std::string& installDir,
                           const std::string& fileName);

// Writes `script` (after a UTF-8 byte-order mark, which Windows PowerShell needs
// to read it as UTF-8) to "veltor-ps1.ps1" in the temporary folder, runs
// "powershell" on it, waits, and removes the file again. Returns the write
// error, the start error, "exit status N", or nothing.
os::Error runPS(os::System& sys, const std::string& script);

// Makes the shortcuts for the installation in `installDir`: the error of
// runPS, or, when the script host ended without one, a text naming the first
// shortcut file that is missing or was not written again during the run
// ("нет ярлыка P", "ярлык не обновился: P"), or a shell folder that the
// system does not name.
os::Error shortcuts(os::System& sys, const std::string& installDir);
