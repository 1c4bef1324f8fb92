// UTF-8 helpers for the console dialogue and the Windows boundary. Bytes that do
// not form valid UTF-8 are never rejected: lower() and trim() pass them through
// unchanged, and the conversions to UTF-16 and back turn them into U+FFFD.
#pragma once

#include <string>

namespace text {

// Lower-cases every valid UTF-8 character by the Unicode simple lower-case
// mapping (Latin, Greek, Cyrillic, Armenian and full-width Latin letters).
std::string lower(const std::string& s);

// Removes Unicode white space at both ends.
std::string trim(const std::string& s);

// UTF-8 to UTF-16 and back; invalid input becomes U+FFFD.
std::u16string toUtf16(const std::string& s);
std::string toUtf8(const std::u16string& s);

}  // namespace text
