// The host of the WebAssembly game (src/console-web.cpp) and the one rule its
// hosts share. Bundled ahead of the game's own script.
//
// A host is the object `Module.vortanoxHost`, set before the game starts.
// The page sets its own, on its terminal (page.js); under Node.js,
// node-host.js sets one on the process's standard input and output. It has:
//
//   read(capacity)   -> Uint8Array or a Promise of one: up to `capacity` bytes
//                       of input, waiting until some arrive; empty once input
//                       has ended or cannot be read.
//   write(bytes)     -> boolean: writes all of `bytes` (a Uint8Array) at once;
//                       false when the output cannot take them, after which
//                       the game writes nothing more.
//   isInteractive()  -> boolean: whether input is a terminal a player types
//                       on. Asked once; only then does the game pause.
//   takeKey()        -> undefined or a Promise: waits for one whole key press,
//                       unechoed, as `vortanoxTakeOneKey` below takes it, and
//                       leaves every byte after it for `read`.

// Takes the rest of one key press after its first byte, `first`: nothing more
// for a plain byte; the continuation bytes of a UTF-8 letter; or the rest of
// an escape sequence (arrows, function keys, Alt with a key). `next()` gives
// the next byte of the same key, or undefined when none follows at once: a
// terminal sends the bytes of one key together. The game's POSIX host
// (console-posix.cpp, readKey) follows the same rule.
Module.vortanoxTakeOneKey = function vortanoxTakeOneKey(first, next) {
  if (first === 0x1b) {
    const second = next();
    if (second === 0x5b) {  // '[': parameters, then a final byte from '@' to '~'
      let byte;
      do byte = next(); while (byte !== undefined && (byte < 0x40 || byte > 0x7e));
    } else if (second === 0x4f) {  // 'O' and one more, as some terminals send F1
      next();
    }
    return;
  }
  let continuation = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
  while (continuation-- > 0 && next() !== undefined) {
    // the letter's next byte is taken
  }
};
