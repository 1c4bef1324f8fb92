/*
 * Puts questions and messages on the console and takes the answers from the line reader that Term
 * carries beside it.
 */
#include "dialogue.h"

#include "text.h"

namespace dialogue {

void utf8Console(Term& t) { t.console.useUtf8(); }

std::string ask(Term& t, const std::string& prompt) {
  t.console.write(prompt);
  return text::trim(t.input.readLine());
}

bool yes(const std::string& answer) {
  static const char* const kTokens[] = {
      "\xD0\xB4\xD0\xB0",  // да
      "\xD0\xB4",          // д
      "y",
      "yes",
      "1",
      "\xA4\xA0",  // да, code page 866
      "\xA4",      // д, code page 866
      "\xE4\xE0",  // да, Windows-1251
      "\xE4",      // д, Windows-1251
  };
  const std::string a = text::trim(text::lower(answer));
  // Plain Enter means yes, and so does the end of input.
  if (a.empty()) return true;
  for (const char* token : kTokens) {
    // Only the start is compared, so "yep" and "10" mean yes too.
    if (a.compare(0, std::char_traits<char>::length(token), token) == 0) return true;
  }
  return false;
}

void pause(Term& t) {
  t.console.write("\nНажмите Enter, чтобы закрыть окно... ");
  // A line typed ahead satisfies this read without a wait.
  t.input.readLine();
}

int stop(Term& t, const std::string& message) {
  t.console.write("\n" + message + "\n");
  pause(t);
  return 1;
}

}  // namespace dialogue
