// The host of the WebAssembly game (src/console-web.cpp), bundled ahead of the
// game's own script (vortanox.js) and run in its scope, where `Module` is the
// game's module object.
//
// A host is the object `Module.vortanoxHost`, set before the game starts:
// the page sets its own, on its terminal (the `pageHost` of host.js); the
// judge of a link one of its own (judge.js); under Node.js, with none set,
// the host of node-host.js is set here, on the process's standard input and
// output. It has:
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
//                       unechoed, as one-key.js takes it, and leaves every
//                       byte after it for `read`.
import { nodeHost } from './node-host.js';

/* global Module */
if (!Module.vortanoxHost && typeof process === 'object' && process.versions?.node) {
  Module.vortanoxHost = nodeHost();
  // Node reads the game's WebAssembly from the file beside its script.
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'vortanox.wasm'));
}
