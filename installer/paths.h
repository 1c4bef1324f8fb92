// Windows path joining and normalising as pure string functions, so the
// installer computes the same folders on any host.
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
//  - every other character is kept, quotation marks included.
std::string clean(const std::string& path);

// Joins the non-empty parts with one backslash, except right after a bare
// drive name ("D:" + "x" gives "D:x", relative to that drive's current
// folder), and normalises the result with clean(). No parts: "".
std::string join(const std::vector<std::string>& parts);

}  // namespace paths
