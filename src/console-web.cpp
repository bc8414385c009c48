// The console's host layer in WebAssembly: a JavaScript host does the input
// and output, `Module.vortanoxHost` (its contract is in web/host-contract.js):
// standard input and output under Node.js (web/node-host.js), or the terminal
// on the web page (`pageHost`, web/host.js), or the judge of a shared link
// (web/judge.js). Reading and the pause wait for the player, so they suspend
// the game (Asyncify) until the host has bytes or a key; writing never waits.
#include <emscripten.h>

#include <climits>

#include "console-host.h"

namespace vortanox {

namespace {

// Resolves to the number of bytes put at `buffer`, 0 once input has ended.
EM_ASYNC_JS(int, webRead, (char* buffer, int capacity), {
  const bytes = await Module.vortanoxHost.read(capacity);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_JS(int, webWrite, (const char* bytes, int length),
      { return Module.vortanoxHost.write(HEAPU8.slice(bytes, bytes + length)) ? 1 : 0; });

// Under Node.js, where alone the game has a command line, Emscripten's err()
// writes a line to standard error, adding its line end.
EM_JS(void, webWriteError, (const char* line), { err(UTF8ToString(line)); });

EM_JS(int, webInputIsInteractive, (), { return Module.vortanoxHost.isInteractive() ? 1 : 0; });

// Resolves once the whole of one key has been pressed, unechoed.
EM_ASYNC_JS(void, webTakeKey, (), { await Module.vortanoxHost.takeKey(); });

int chunk(std::size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

std::size_t hostRead(char* buffer, std::size_t capacity) {
  return static_cast<std::size_t>(webRead(buffer, chunk(capacity)));
}

bool hostWrite(const char* bytes, std::size_t length) {
  while (length > 0) {
    const int part = chunk(length);
    if (!webWrite(bytes, part)) return false;
    bytes += part;
    length -= static_cast<std::size_t>(part);
  }
  return true;
}

bool hostWriteError(const char* bytes, std::size_t length) {
  char line[256];
  if (length > 0 && bytes[length - 1] == '\n') --length;
  if (length >= sizeof line) length = sizeof line - 1;
  for (std::size_t at = 0; at < length; ++at) line[at] = bytes[at];
  line[length] = '\0';
  webWriteError(line);
  return true;
}

bool hostInputIsInteractive() { return webInputIsInteractive() != 0; }

bool hostWaitForKey() {
  const char prompt[] = "Press any key to continue . . . ";
  if (!hostWrite(prompt, sizeof prompt - 1)) return false;
  webTakeKey();
  return hostWrite("\n", 1);
}

}  // namespace vortanox
