/*
 * Converts between UTF-8 bytes and code points so that text can be lower-cased, trimmed and
 * exchanged as UTF-16. lower, trim and toUtf16 walk the string by the length decode returns. A
 * length of 0 marks a bad byte, which each caller must handle itself, since adding 0 to the index
 * would loop for ever: lower copies it, trim counts it as text and toUtf16 replaces it. encode
 * writes code points back without checking them, so its callers must hand it valid ones.
 */
#include "text.h"

namespace text {
namespace {

// Decodes one character at s[i]; returns its length, or 0 when the bytes there
// are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
size_t decode(const std::string& s, size_t i, char32_t* cp) {
  // char may be signed, and then bytes from 0x80 up would be negative and fail the range tests
  // below.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t len;
  char32_t v, min;
  // C0 and C1 are left out because they could only begin overlong forms. Bytes 80 to BF continue a
  // character and F5 upwards would pass U+10FFFF, so they end in the last branch.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid; this also keeps the loop below inside
  // the string.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: for D0 94, v starts as 0x10 and becomes 0x400 | 0x14 =
    // 0x414, "Д".
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  // `min` catches overlong forms the lead byte lets through: E0 80 80 gives 0, below 0x800. ED A0
  // 80 gives 0xD800, a surrogate. *cp is left unset on failure.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

// The leading byte takes the top bits and each later byte six more: U+2018 becomes E2 80 98.
void encode(char32_t v, std::string* out) {
  if (v < 0x80) {
    out->push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (v >> 6)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (v >> 12)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (v >> 18)));
    out->push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

bool inRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Blocks where capitals and small letters alternate, capital on the even code.
bool evenPair(char32_t c) {
  // The gaps matter: U+0130 and U+0178 lie between these ranges and have mappings of their own in
  // lowerOf.
  return inRange(c, 0x0100, 0x012F) || inRange(c, 0x0132, 0x0137) ||
         inRange(c, 0x014A, 0x0177) || inRange(c, 0x0182, 0x0185) ||
         inRange(c, 0x01A0, 0x01A5) || inRange(c, 0x01DE, 0x01EF) ||
         inRange(c, 0x01F8, 0x021F) || inRange(c, 0x0222, 0x0233) ||
         inRange(c, 0x0246, 0x024F) || inRange(c, 0x03D8, 0x03EF) ||
         inRange(c, 0x0460, 0x0481) || inRange(c, 0x048A, 0x04BF) ||
         inRange(c, 0x04D0, 0x052F) || inRange(c, 0x1E00, 0x1E95) ||
         inRange(c, 0x1EA0, 0x1EFF);
}

// The same with the capital on the odd code.
bool oddPair(char32_t c) {
  // U+04C0 is left out because its small letter is U+04CF, not the next code.
  return inRange(c, 0x0139, 0x0148) || inRange(c, 0x0179, 0x017E) ||
         inRange(c, 0x01B3, 0x01B6) || inRange(c, 0x01CD, 0x01DC) ||
         inRange(c, 0x04C1, 0x04CE);
}

char32_t lowerOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // U+00D7 is the multiplication sign, which sits among the capitals but has no small form.
  if (inRange(c, 0x00C0, 0x00DE) && c != 0x00D7) return c + 32;
  if (c == 0x0130) return 'i';
  if (c == 0x0178) return 0x00FF;
  if (evenPair(c)) return (c % 2 == 0) ? c + 1 : c;
  if (oddPair(c)) return (c % 2 == 1) ? c + 1 : c;
  // Greek
  if (c == 0x0386) return 0x03AC;
  if (inRange(c, 0x0388, 0x038A)) return c + 37;
  if (c == 0x038C) return 0x03CC;
  if (inRange(c, 0x038E, 0x038F)) return c + 63;
  // U+03A2 is an unassigned code inside the Greek capitals.
  if (inRange(c, 0x0391, 0x03AB) && c != 0x03A2) return c + 32;
  // Cyrillic: Ѐ..Џ (Ё among them), А..Я, Ӏ
  if (inRange(c, 0x0400, 0x040F)) return c + 80;
  if (inRange(c, 0x0410, 0x042F)) return c + 32;
  if (c == 0x04C0) return 0x04CF;
  // Armenian, Georgian, full-width Latin
  if (inRange(c, 0x0531, 0x0556)) return c + 48;
  if (inRange(c, 0x10A0, 0x10C5)) return c + 7264;
  if (inRange(c, 0xFF21, 0xFF3A)) return c + 32;
  return c;
}

bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         inRange(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string lower(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    const size_t n = decode(s, i, &cp);
    if (n == 0) {
      // Only one byte is skipped, so decoding starts afresh at the next: in C0 80 "A" both bad
      // bytes are copied and the "A" is still lower-cased.
      out.push_back(s[i++]);
      continue;
    }
    encode(lowerOf(cp), &out);
    i += n;
  }
  return out;
}

std::string trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size()) {
    char32_t cp;
    const size_t n = decode(s, begin, &cp);
    // An invalid byte stops the trimming, so a lone A0 is kept although the character U+00A0 is
    // white space.
    if (n == 0 || !isSpace(cp)) break;
    begin += n;
  }
  // Find the end of the last character that is not white space.
  size_t end = begin;
  // `end` moves only past characters that are not white space, so inner spaces survive. For " a b
  // " begin is 1 and end goes to 2, then 4, which leaves "a b". With nothing but white space, end
  // stays at begin and the result is empty.
  for (size_t i = begin; i < s.size();) {
    char32_t cp;
    size_t n = decode(s, i, &cp);
    const bool space = n != 0 && isSpace(cp);
    if (n == 0) n = 1;
    i += n;
    if (!space) end = i;
  }
  return s.substr(begin, end - begin);
}

std::u16string toUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decode(s, i, &cp);
    // One U+FFFD stands for each bad byte, not for a whole broken sequence.
    if (n == 0) cp = 0xFFFD, n = 1;
    if (cp >= 0x10000) {
      // The 20 bits left are split into two halves: U+1D11E gives 0xD11E, then D834 and DD1E.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string toUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); i++) {
    char32_t c = s[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the end of
    // the string falls through to the replacement below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half is already used; without this step it would be read again as a lone
      // surrogate.
      i++;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    encode(c, &out);
  }
  return out;
}

}  // namespace text
