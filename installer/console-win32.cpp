#include <windows.h>

#include "console.h"
#include "text.h"

namespace con {
namespace {

class Win32Console : public Console {
 public:
  void write(const std::string& text) override {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(h, &mode)) {
      // A real console shows UTF-16 right whatever its code page.
      const std::u16string w = text::toUtf16(text);
      const wchar_t* p = reinterpret_cast<const wchar_t*>(w.data());
      DWORD left = static_cast<DWORD>(w.size());
      while (left > 0) {
        DWORD done = 0;
        if (!WriteConsoleW(h, p, left, &done, nullptr) || done == 0) return;
        p += done;
        left -= done;
      }
      return;
    }
    const char* p = text.data();
    DWORD left = static_cast<DWORD>(text.size());
    while (left > 0) {
      DWORD done = 0;
      if (!WriteFile(h, p, left, &done, nullptr) || done == 0) return;
      p += done;
      left -= done;
    }
  }

  size_t read(char* buf, size_t size) override {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(h, &mode)) {
      DWORD got = 0;
      if (!ReadFile(h, buf, static_cast<DWORD>(size), &got, nullptr)) return 0;
      return got;
    }
    while (pending_.empty()) {
      wchar_t w[1024];
      DWORD got = 0;
      if (!ReadConsoleW(h, w, 1024, &got, nullptr) || got == 0) return 0;
      std::u16string chunk;
      if (high_) chunk.push_back(high_);
      high_ = 0;
      chunk.append(reinterpret_cast<const char16_t*>(w), got);
      // Ctrl+Z typed at the start of a line ends the input, as in a file.
      if (chunk[0] == 0x1A) return 0;
      // A surrogate pair may be split between two reads.
      if (chunk.back() >= 0xD800 && chunk.back() <= 0xDBFF) {
        high_ = chunk.back();
        chunk.pop_back();
      }
      pending_ = text::toUtf8(chunk);
    }
    const size_t n = pending_.size() < size ? pending_.size() : size;
    pending_.copy(buf, n);
    pending_.erase(0, n);
    return n;
  }

  void useUtf8() override {
    using SetCP = BOOL(WINAPI*)(UINT);
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    if (!k) return;
    // Resolved by name: the program must start even where one is missing.
    for (const char* name : {"SetConsoleOutputCP", "SetConsoleCP"}) {
      if (FARPROC f = GetProcAddress(k, name)) {
        reinterpret_cast<SetCP>(reinterpret_cast<void*>(f))(CP_UTF8);
      }
    }
  }

 private:
  std::string pending_;  // converted console input not yet handed out
  char16_t high_ = 0;    // first half of a split surrogate pair
};

}  // namespace

Console& real() {
  static Win32Console console;
  return console;
}

}  // namespace con
