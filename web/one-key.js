// One whole key press, the rule every host of the game keeps at a pause: the
// page, the link's judge and Node.js alike (the game's POSIX host,
// console-posix.cpp's readKey, follows the same rule).
//
// Takes the rest of one key press after its first byte, `first`: nothing more
// for a plain byte; the continuation bytes of a UTF-8 letter; or the rest of
// an escape sequence (arrows, function keys, Alt with a key). `next()` gives
// the next byte of the same key, or undefined when none follows at once: a
// terminal sends the bytes of one key together.
export function takeOneKey(first, next) {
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
}
