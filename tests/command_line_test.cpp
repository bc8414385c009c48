// What the arguments ask for, and the line that turns one down, in process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "command-line.h"

namespace vortanox {
namespace {

TEST(CommandLine, ReadsWhatIsAsked) {
  const char* none[] = {"vortanox"};
  const char* help[] = {"vortanox", "--help"};
  const char* version[] = {"vortanox", "--version"};
  const char* extra[] = {"vortanox", "--version", "x"};
  EXPECT_EQ(readCommandLine(1, none).request, Request::play);
  EXPECT_EQ(readCommandLine(0, none).request, Request::play);  // no name given at all
  EXPECT_EQ(readCommandLine(2, help).request, Request::help);
  EXPECT_EQ(readCommandLine(2, version).request, Request::version);
  const CommandLine wrong = readCommandLine(3, extra);
  EXPECT_EQ(wrong.request, Request::wrong);
  EXPECT_STREQ(wrong.wrongArgument, "x");
}

// The line never overruns its buffer, however much escaping the argument
// needs, and still ends in '\0'.
TEST(CommandLine, TheLineFitsItsBuffer) {
  const std::string controls(60, '\x01');
  char line[80 + 8];
  std::memset(line, '#', sizeof line);
  describeWrongArgument(controls.c_str(), line, 80);
  EXPECT_EQ(std::strlen(line), 79u);
  EXPECT_EQ(std::string(line, 28), "vortanox: unknown argument \"");
  for (std::size_t at = 80; at < sizeof line; ++at)
    EXPECT_EQ(line[at], '#') << "written past the end at " << at;

  char roomy[256];
  describeWrongArgument("two words", roomy, sizeof roomy);
  EXPECT_STREQ(roomy, "vortanox: unknown argument \"two words\" (see vortanox --help)\n");
}

// Printable ASCII, from the space to `~`, is shown as itself; every other
// byte as \xNN, so that no argument can act on the terminal that shows it.
TEST(CommandLine, ShowsPrintableBytesAndEscapesTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {" ", " "},  // the printable edges
      {"~", "~"},
      {"\x1f", "\\x1f"},  // a byte past each
      {"\x7f", "\\x7f"},
  };
  for (const auto& [argument, shown] : cases) {
    char line[256];
    describeWrongArgument(argument, line, sizeof line);
    EXPECT_EQ(std::string(line),
              "vortanox: unknown argument \"" + std::string(shown) + "\" (see vortanox --help)\n");
  }
}

}  // namespace
}  // namespace vortanox
