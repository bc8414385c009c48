// The game's host under Node.js (see host-contract.js): the process's standard
// input and output, exactly as the game has them on a POSIX host. A pipe, a
// file or /dev/null is not interactive, so the pause writes nothing and reads
// nothing there. Node's own modules come through `require`, which the game's
// script has under Node.js.
import { takeOneKey } from './one-key.js';

export function nodeHost() {
  const fs = require('fs');
  const tty = require('tty');
  const idle = new Int32Array(new SharedArrayBuffer(4));
  const sleep = (milliseconds) => Atomics.wait(idle, 0, 0, milliseconds);

  // A descriptor left non-blocking by someone says EAGAIN: wait a moment.
  function retrying(operation) {
    for (;;) {
      try {
        return operation();
      } catch (error) {
        if (error.code !== 'EAGAIN' && error.code !== 'EINTR') throw error;
        sleep(5);
      }
    }
  }

  // The next byte of a key already being sent, read without blocking from a
  // second, non-blocking opening of the terminal; undefined when none comes
  // within 50 ms (as on the POSIX host).
  function byteOfSameKey(terminal) {
    if (terminal < 0) return undefined;
    const byte = new Uint8Array(1);
    for (let waited = 0; waited <= 50; waited += 1) {
      try {
        if (fs.readSync(terminal, byte, 0, 1, null) === 1) return byte[0];
        return undefined;
      } catch (error) {
        if (error.code !== 'EAGAIN' && error.code !== 'EINTR') return undefined;
        sleep(1);
      }
    }
    return undefined;
  }

  function openWithoutBlocking() {
    try {
      return fs.openSync('/proc/self/fd/0', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    } catch (error) {
      return -1;  // no such thing here: a key is then its first byte
    }
  }

  return {
    read(capacity) {
      const bytes = new Uint8Array(capacity);
      try {
        return bytes.subarray(0, retrying(() => fs.readSync(0, bytes, 0, capacity, null)));
      } catch (error) {
        return bytes.subarray(0, 0);  // input cannot be read: it has ended
      }
    },
    write(bytes) {
      try {
        let done = 0;
        while (done < bytes.length) {
          done += retrying(() => fs.writeSync(1, bytes, done, bytes.length - done));
        }
        return true;
      } catch (error) {
        return false;  // the reader has gone
      }
    },
    isInteractive() {
      return tty.isatty(0);
    },
    // On a terminal: one whole key in raw mode, without echo, a byte at a
    // time, so that answers typed with it stay for the game. Raw mode takes
    // Ctrl-C as a key: it ends the game here as the terminal would.
    takeKey() {
      const terminal = new tty.ReadStream(0);
      terminal.setRawMode(true);
      const first = new Uint8Array(1);
      let got = 0;
      try {
        got = retrying(() => fs.readSync(0, first, 0, 1, null));
      } catch (error) {
        // input has ended: the pause is over
      }
      if (got === 1) {
        const sameKey = openWithoutBlocking();
        takeOneKey(first[0], () => byteOfSameKey(sameKey));
        if (sameKey >= 0) fs.closeSync(sameKey);
      }
      terminal.setRawMode(false);
      terminal.destroy();
      if (got === 1 && first[0] === 3) process.kill(process.pid, 'SIGINT');
    },
  };
}
