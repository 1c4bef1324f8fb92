// Windows path joining, normalising and limits as pure string functions, so
// the installer computes the same folders, and refuses the same paths, on any
// host.
#pragma once

#include <string>
#include <vector>

namespace paths {

// Normalises a Windows path:
//  - forward slashes become backslashes;
//  - the volume ("C:" or "\\host\share") is kept as it stands;
//  - doubled separators and "." elements go, a trailing separator goes;
//  - ".." removes the element before it; at the root of a rooted path it is
//    dropped, in a relative path with nothing left to remove it stays;
//  - an empty result is "." (after a bare drive: "D:.");
//  - a relative path stays relative: when its first element would read as a
//    drive ("C:", "C:x"), ".\" stands before it (".\C:\." gives ".\C:");
//  - every other character is kept, quotation marks included.
std::string clean(const std::string& path);

// Joins the non-empty parts with one backslash, except right after a bare
// drive name ("D:" + "x" gives "D:x", relative to that drive's current
// folder), and normalises the result with clean(). No parts: "".
std::string join(const std::vector<std::string>& parts);

// A typed folder without the pair of double quotes that Explorer's "Copy as
// path" puts around it: when the text both starts and ends with '"' (and is
// more than that one character), those two go; nothing else is changed, so a
// lone quote or quotes inside stay and fail where the folder is created.
std::string unquote(const std::string& typed);

// The path as Windows names what it creates: Windows creates each folder of a
// path on its own and drops the trailing dots and spaces of its name ("Kubok."
// becomes "Kubok", "Kubok. ." too), so every element loses them here and an
// element left empty goes. The volume ("C:", "\\host\share") stays as it is;
// the result is normalised by clean(). GetFullPathNameW does this only for the
// last element and removes just one dot from the others, which is why the
// installer does it itself.
std::string asCreated(const std::string& path);

// The file URL of a full path, spelled exactly as Firefox spells a path it is
// given on its command line (the .lnk shortcut does that): Firefox keeps a
// separate local storage and channel for each spelling of a file URL, so the
// scoreboard's .url must match it byte for byte. Backslashes become "/", the
// text is taken as UTF-8; A-Z a-z 0-9 and ! $ & ' ( ) * + , - . / : = @ [ ] _ | ~
// stay, ";" is written "%3b" (lower case, as Firefox does), every other byte
// %XX in upper-case hex. The URL is pure ASCII, and "#", "%", "?" and spaces
// in a folder name stay part of the path; Chromium and Edge read it as the
// same file. A drive path gives "file:///C:/..."; a share "\\host\share\..."
// gives "file://host/share/...".
std::string fileUrl(const std::string& path);

// What Windows makes of a path given to this program, which is not long-path
// aware, before it looks at the disk. `full` is the path in full, as
// GetFullPathNameW gives it:
//  - a NUL character anywhere: nul. The system reads a path only up to its
//    first NUL, so the path would name another file: the part before it;
//  - otherwise a folder of 248 characters or more: tooLong (Windows keeps
//    room below every folder for a file of an 8.3 name, 12 characters);
//  - otherwise a file of 260 characters (MAX_PATH) or more: tooLong;
//  - otherwise fits. Characters that no name may hold are left to the system.
// Characters are UTF-16 code units, as Windows counts them: one beyond U+FFFF
// counts two, and a byte that is not valid UTF-8 one.
// The same limits hold where the platform would let longer paths through
// (Wine does): the shortcuts and the page launch could not reach them there.
enum class Limit { fits, nul, tooLong };
Limit limit(const std::string& full, bool folder);

// A short name for a full path, the same for every spelling of it that
// differs only in the case of its letters, as Windows names files: the path
// lower-cased (text::lower), hashed by 64-bit FNV-1a, as 16 lower-case hex
// digits. Other spellings of one folder (its 8.3 short name, a second drive
// letter for the same disk) give other names.
std::string key(const std::string& path);

}  // namespace paths
