// The installer's whole run, from the banner to the final question.
#pragma once

#include <string>

#include "dialogue.h"
#include "os.h"
#include "payload.h"

namespace installer {

// The folder the run offers first: the home folder joined with dirName.
std::string defaultFolder(os::System& sys);

// The folder dialogue: the install folder settled, as typed (without a pair
// of quotes around it) and joined with dirName, or "" when cancelled.
std::string chooseFolder(dialogue::Term& t, const std::string& defaultDir);

// Runs the installation and gives the process's exit status.
int run(os::System& sys, dialogue::Term& t, const payload::Tree& tree);

}  // namespace installer
