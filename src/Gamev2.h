// The game sequence, from the first title to the last closing words.
#ifndef VORTANOX_GAMEV2_H_
#define VORTANOX_GAMEV2_H_

namespace vortanox {

// Plays games on the console until the player declines another, then writes
// the closing words once for every game played. Returns the exit status: 0.
// The program's main does nothing else; the fuzz target and the web page run
// it as a function, the console restarted (restartConsole) before each run.
int playVortanox();

}  // namespace vortanox

#endif  // VORTANOX_GAMEV2_H_
