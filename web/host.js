// The console's host for the WebAssembly game (src/console-web.cpp), bundled
// ahead of the game's own script. The web page hands the game a host of its
// own, on its terminal; under Node.js this one plays on the process's standard
// input and output, exactly as the game does on a POSIX host: a pipe, a file
// or /dev/null is not interactive, so the pause writes nothing and reads
// nothing there.
if (!Module.vortanoxHost && typeof process === 'object' && process.versions && process.versions.node) {
  Module.vortanoxHost = (function nodeHost() {
    const fs = require('fs');
    const tty = require('tty');
    const idle = new Int32Array(new SharedArrayBuffer(4));

    // A descriptor left non-blocking by someone says EAGAIN: wait a moment.
    function retrying(operation) {
      for (;;) {
        try {
          return operation();
        } catch (error) {
          if (error.code !== 'EAGAIN' && error.code !== 'EINTR') throw error;
          Atomics.wait(idle, 0, 0, 5);
        }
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
      // On a terminal: one key in raw mode, without echo. The bytes of one key
      // arrive together, so one read takes the whole of it. Raw mode takes
      // Ctrl-C as a key: it ends the game here as the terminal would.
      takeKey() {
        const terminal = new tty.ReadStream(0);
        const key = new Uint8Array(16);
        terminal.setRawMode(true);
        try {
          retrying(() => fs.readSync(0, key, 0, key.length, null));
        } catch (error) {
          // input has ended: the pause is over
        }
        terminal.setRawMode(false);
        terminal.destroy();
        if (key[0] === 3) process.kill(process.pid, 'SIGINT');
      },
    };
  })();
  // Node reads the game's WebAssembly from the file beside its script.
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'vortanox.wasm'));
}
