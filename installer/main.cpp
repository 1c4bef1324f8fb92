// The installer's entry point. Command-line arguments are ignored.
#include "console.h"
#include "dialogue.h"
#include "os.h"
#include "payload.h"
#include "run.h"

namespace {

// Made before the entry point runs; every read of the run goes through it.
con::LineReader input(con::real());

}  // namespace

int main() {
  dialogue::Term term{con::real(), input};
  return installer::run(os::real(), term, payload::embedded());
}
