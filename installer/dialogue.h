// The small console routines of the run. Every read goes through the one
// LineReader, so answers typed ahead reach the questions that follow in order.
#pragma once

#include <string>

#include "console.h"

namespace dialogue {

struct Term {
  con::Console& console;
  con::LineReader& input;
};

// Switches the console to UTF-8 (output first, then input).
void utf8Console(Term& t);

// Writes the prompt without a line end and returns the next line trimmed of
// white space; at the end of input whatever was read, usually "".
std::string ask(Term& t, const std::string& prompt);

// Whether an answer means yes: lower-cased, trimmed, then empty or starting
// with "да", "д", "y", "yes", "1" or «да»/«д» in code page 866 or 1251.
bool yes(const std::string& answer);

// Waits for Enter after its prompt; returns at once at the end of input.
void pause(Term& t);

// Prints the message after an empty line, pauses, and gives exit status 1
// for the caller to end the run with.
int stop(Term& t, const std::string& message);

}  // namespace dialogue
