// The game's run on the page: its host (`pageHost`, see host-contract.js), on
// the terminal through a line discipline of the game's own; the one way typed
// text reaches the game; and the game's waits, kept for its link.
import { hear, speak } from './reading-out.js';
import { newLineDiscipline } from './terminal.js';
import { takeOneKey } from './one-key.js';
import { newWaits } from './waits.js';

// What the game waits for: a line at a question, a key at a pause, or nothing
// (before the first game, and once a game has ended).
let expecting = 'nothing';
// Set by Ctrl-C: the game's reads find input ended and its writes find no
// reader, so it winds down at once without another word.
let interrupted = false;
let waits = newWaits();
let line = null;  // the line discipline of the game being played

export const waitingFor = () => expecting;

let waiting = null;
function wake() {
  if (waiting) waiting();
  waiting = null;
}

// The page says each time the game begins to wait for the player, and when a
// game ends (which counts as a wait), with an event on the document (for the
// browser test).
export function waitingForPlayer() {
  document.dispatchEvent(new Event('vortanoxwait'));
}

// Resolves once typed bytes are there to read, the line has been ended with
// nothing on it (Ctrl-D), or the game is interrupted. Answers typed far ahead
// let the page draw and answer now and then.
let readsWithoutWaiting = 0;
function typed() {
  if (interrupted || line.slave.readable) {
    readsWithoutWaiting += 1;
    return readsWithoutWaiting % 64 ? Promise.resolve() : new Promise((resolve) => { setTimeout(resolve, 0); });
  }
  const typing = new Promise((resolve) => { waiting = resolve; });
  waitingForPlayer();
  return typing;
}

// The one way in to the game: what is typed reaches the line discipline, and
// is kept, only while the game waits, and only as far as it fits the wait.
// Whether it was taken.
export function handOver(data) {
  if (expecting === 'nothing') return false;
  const kept = waits.take(data);
  if (kept === null) return false;
  line.give(kept);
  return true;
}

export const pageHost = {
  async read(capacity) {
    speak();
    expecting = 'line';
    waits.begin(false);
    await typed();
    if (interrupted) return new Uint8Array(0);
    return Uint8Array.from(line.slave.read(capacity));
  },
  write(bytes) {
    if (interrupted) return false;
    hear(decoder.decode(bytes, { stream: true }));
    line.slave.write(Array.from(bytes));
    return true;
  },
  isInteractive() {
    return true;
  },
  async takeKey() {
    speak();
    expecting = 'key';
    waits.begin(true);
    line.keysOneByOne(true);
    await typed();
    if (!interrupted) {
      // The terminal hands over a key's bytes together: the rest of a key is
      // there when its first byte is.
      const next = () => (line.slave.readable ? line.slave.read(1)[0] : undefined);
      takeOneKey(next(), next);
    }
    line.keysOneByOne(false);
    expecting = 'line';
  },
};
const decoder = new TextDecoder();

// One game, on a line discipline of its own, to its end: whether it was
// interrupted, and its waits spelt as a link spells them.
export async function runGame(Module) {
  interrupted = false;
  waits = newWaits();
  line?.dispose();
  line = newLineDiscipline((signal) => {
    if (signal === 'SIGINT') {
      interrupted = true;
      wake();
    }
  }, wake);
  expecting = 'line';
  await Module.ccall('playOnPage', 'number', [], [], { async: true });
  expecting = 'nothing';
  waits.end();
  return { interrupted, spelling: waits.spelling() };
}

// Bytes written to the terminal as the game writes them (for the browser
// test, through the page's test hook).
export const writeAsTheGame = (bytes) => line?.slave.write(bytes);
