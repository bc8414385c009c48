// The web page's way into the game: one whole run of the game sequence on a
// fresh console, as often as the player asks for a new game.
#include <emscripten.h>

#include "Gamev2.h"
#include "console.h"

extern "C" EMSCRIPTEN_KEEPALIVE int playOnPage() {
  vortanox::restartConsole();
  return vortanox::playVortanox();
}
