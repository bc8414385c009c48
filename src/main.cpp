// The program: one run of the game sequence, or an answer about the program
// itself.
#include "Gamev2.h"
#include "command-line.h"
#include "console.h"

// Every request except a wrong argument returns from inside the switch, so only that case reaches
// the error line at the end.
int main(int argc, char** argv) {
  using namespace vortanox;
  const CommandLine asked = readCommandLine(argc, argv);
  switch (asked.request) {
    // The game's own result becomes the program's exit status.
    case Request::play: return playVortanox();
    case Request::help:
      writeText(
          "Usage: vortanox [--help | --version]\n"
          "\n"
          "Tazzle's Vortanox v2.0, a turn-based battle in the text console.\n"
          "Run vortanox with no argument to play: answer each question with its\n"
          "number and Enter, and press any key where the game pauses. Nothing is\n"
          "random, so the same keys always give the same game. Ctrl-C ends it.\n"
          "\n"
          "  --help     show this help and exit\n"
          "  --version  show the version and exit\n"
          "\n"
          "The manual: man 6 vortanox (on Windows, README.txt beside the game).\n");
      return 0;
    case Request::version: writeText("vortanox " VORTANOX_VERSION "\n"); return 0;
    case Request::wrong: break;
  }
  // The line is built within the 256 bytes given, however long or odd the argument is, and is
  // handed to writeError in one piece.
  char line[256];
  describeWrongArgument(asked.wrongArgument, line, sizeof line);
  writeError(line);
  // Status 2 sets a turned-down argument apart from help and version, which both give 0.
  return 2;
}
