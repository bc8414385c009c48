/*
 * Sorts main's arguments into a request, and builds the one line that turns a wrong argument down.
 * readCommandLine looks only at the first argument, and past it only at whether a second one
 * exists. describeWrongArgument writes its line through Line and append, which cut the text short
 * at the buffer's capacity.
 */
#include "command-line.h"

#include <cstring>

namespace vortanox {

CommandLine readCommandLine(int count, const char* const* arguments) {
  if (count < 2) return {Request::play, nullptr};
  const char* first = arguments[1];
  Request asked = Request::wrong;
  if (std::strcmp(first, "--help") == 0) asked = Request::help;
  if (std::strcmp(first, "--version") == 0) asked = Request::version;
  if (asked == Request::wrong) return {Request::wrong, first};
  // A recognized first argument followed by anything is wrong: "--help --version" names
  // "--version".
  if (count > 2) return {Request::wrong, arguments[2]};
  return {asked, nullptr};
}

namespace {

// Appends to a line that never overruns its buffer and always ends in '\0'.
struct Line {
  char* text;
  std::size_t capacity;
  std::size_t length;
};

void append(Line& line, const char* part) {
  while (*part != '\0' && line.length + 1 < line.capacity) line.text[line.length++] = *part++;
  line.text[line.length] = '\0';
}

}  // namespace

void describeWrongArgument(const char* argument, char* text, std::size_t capacity) {
  const std::size_t shownBytes = 40;
  Line line{text, capacity, 0};
  append(line, "vortanox: unknown argument \"");
  std::size_t shown = 0;
  for (; argument[shown] != '\0' && shown < shownBytes; ++shown) {
    const auto byte = static_cast<unsigned char>(argument[shown]);
    char escaped[5] = {static_cast<char>(byte), '\0', '\0', '\0', '\0'};
    if (byte == '"' || byte == '\\') {
      escaped[0] = '\\';
      escaped[1] = static_cast<char>(byte);
    } else if (byte < 0x20 || byte > 0x7e) {
      const char digits[] = "0123456789abcdef";
      escaped[0] = '\\';
      escaped[1] = 'x';
      // A byte of 0x7f becomes "\x7f": 0x7f >> 4 picks '7' and 0x7f & 0xf picks 'f'.
      escaped[2] = digits[byte >> 4];
      escaped[3] = digits[byte & 0xf];
    }
    append(line, escaped);
  }
  // The loop stops after 40 bytes, so a byte still left here means the argument was cut.
  if (argument[shown] != '\0') append(line, "...");
  append(line, "\" (see vortanox --help)\n");
}

}  // namespace vortanox
