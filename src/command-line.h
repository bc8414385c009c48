// The program's arguments. With none it plays; it also answers the two
// questions every command answers (--help, --version), and turns down
// anything else before a game starts.
#ifndef VORTANOX_COMMAND_LINE_H_
#define VORTANOX_COMMAND_LINE_H_

#include <cstddef>

namespace vortanox {

enum class Request { play, help, version, wrong };

struct CommandLine {
  Request request;
  const char* wrongArgument;  // for Request::wrong: the first argument not taken
};

// Reads main's arguments (`count` of them, the program's name first). No
// argument plays; "--help" or "--version" alone asks for that; anything else
// is wrong, named by the first argument that cannot stand where it stands.
CommandLine readCommandLine(int count, const char* const* arguments);

// Writes into `line` (of `capacity` bytes, at least 80) the one line, ended by
// "\n", that turns `argument` down and points to --help. The argument comes
// from whoever started the program and may hold anything, so only printable
// ASCII is shown as itself ('"' and '\' escaped); every other byte is written
// as \xNN, so no escape sequence can reach a terminal. A long argument is cut
// short with "...".
void describeWrongArgument(const char* argument, char* line, std::size_t capacity);

}  // namespace vortanox

#endif  // VORTANOX_COMMAND_LINE_H_
