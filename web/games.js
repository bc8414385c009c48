// The web page: the game's WebAssembly (vortanox.js) on a terminal (xterm.js)
// with a POSIX line discipline between them (xterm-pty). At a question the
// terminal is in its ordinary mode: what is typed is echoed, Backspace edits,
// Enter hands the line to the game. A pause takes one key, the whole of it,
// unechoed. Ctrl-C ends the game, as it does on a terminal. Everything the
// game writes is also read out, through a live region, to screen readers.
//
// A game that ends by its own end leaves its link in the address bar: opened
// anywhere, the link is judged off the page's main thread (judge.js, in the
// worker judge-worker.js), then played back from the judge's record on the
// same terminal.
//
// This module starts the page (page.js loads it): games one after another, the page's buttons
// and words, a link's check and playback, what the browser test may see, and
// the game's module settings. The modules it imports each own their part:
// terminal.js the terminal, host.js the game's run, keyboard.js the keys,
// playback.js a link's playback, reading-out.js what is read out.
import { pageHost, runGame, waitingFor, waitingForPlayer, writeAsTheGame } from './host.js';
import { installKeyboard, say } from './keyboard.js';
import { gameOfLink, linkOf, longestLink, spellWait } from './link-format.js';
import { mostWaits } from './judge.js';
import { playBack, skip } from './playback.js';
import { speak } from './reading-out.js';
import { box, fit, freshTerminal, terminal } from './terminal.js';

// The game's WebAssembly, compiled while the rest of the page starts up. (No
// preload asks for it sooner: WebKit would ask for it twice.)
const compiled = WebAssembly.compileStreaming(fetch('vortanox.wasm', { credentials: 'same-origin' }));
compiled.catch(() => {});  // answered where it is used

// The page shows once this script runs (see page.css), without the words for
// a page opened from a file, unless the game cannot be loaded.
document.documentElement.classList.add('ready');

const ended = document.getElementById('ended');
const verdict = document.getElementById('verdict');
const copy = document.getElementById('copy');
const linkField = document.getElementById('link');
const checking = document.getElementById('checking');
const playback = document.getElementById('playback');

// What need not come before the game's first words on screen, and so comes
// after them: the terminal fills its box, whatever changes the box's size; it
// takes the keyboard's focus; and the service worker (with it the icons)
// keeps the site for playing offline.
let settled = false;
function settleIn() {
  if (settled) return;
  settled = true;
  new ResizeObserver(() => fit.fit()).observe(box);
  // (Unless the player has already put it elsewhere: on the link's field, say.)
  if (document.activeElement === document.body) terminal.focus();
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}
// Runs `then` in a task of its own after the first frame that shows
// anything the game wrote.
function afterFirstWords(then) {
  const drawn = terminal.onRender(() => {
    const { cursorX, cursorY } = terminal.buffer.active;
    if (cursorX === 0 && cursorY === 0) return;
    drawn.dispose();
    setTimeout(then, 0);
  });
}

function endWith(words, withLink = false) {
  verdict.textContent = words;
  copy.hidden = !withLink;
  linkField.hidden = true;
  ended.hidden = false;
}
const gameHasEnded = () => !ended.hidden;

function countGame() {
  document.documentElement.dataset.games = String(Number(document.documentElement.dataset.games || 0) + 1);
}

const addressWithout = () => location.href.split('#')[0];

// The address becomes the link to the game just ended, when it can.
function offerLink(spelling) {
  const fragment = linkOf(spelling);
  const address = fragment && `${addressWithout()}#${fragment}`;
  if (!address) {
    endWith('The game has ended. It is too long to share as a link.');
  } else if (address.length > longestLink) {
    endWith(`The game has ended. It is too long to share: its link would have ${address.length} characters, and a link may have ${longestLink}.`);
  } else {
    history.replaceState(null, '', `#${fragment}`);
    endWith('The game has ended. The address is now its link: whoever opens it watches this game.', true);
  }
}

copy.addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(location.href);
    say('Link copied.');
  } catch {
    // No clipboard for this page (one served over plain HTTP to another
    // machine has none): the link, selected, to copy by hand.
    linkField.value = location.href;
    linkField.hidden = false;
    linkField.select();
    say('Copy the link from the field.');
  }
});

// The game's module, once it is ready to play.
let gameReady;
const game = new Promise((resolve) => { gameReady = resolve; });

async function play() {
  ended.hidden = true;
  const { interrupted, spelling } = await runGame(await game);
  speak();
  countGame();
  if (interrupted) endWith('The game has ended.');
  else offerLink(spelling);
  waitingForPlayer();
}

let judging = null;  // the worker judging the link the page was opened at
function newGame() {
  judging?.terminate();
  judging = null;
  checking.hidden = true;
  if (location.hash) history.replaceState(null, '', addressWithout());
  freshTerminal();
  terminal.focus();
  play();
}
document.getElementById('again').addEventListener('click', newGame);
document.getElementById('stop-check').addEventListener('click', newGame);
document.getElementById('skip').addEventListener('click', () => {
  skip();
  terminal.focus();
});
installKeyboard(newGame, gameHasEnded);

// A link pasted into the address bar of an open page changes only its
// fragment: the page starts again with it.
window.addEventListener('hashchange', () => location.reload());

function refuse(why) {
  checking.hidden = true;
  endWith(`This link cannot be played: ${why}. A new game of your own starts with the button or Enter.`);
  settleIn();
}

// The link the page was opened at, judged off the main thread: the page says
// at once that it is being checked, and the player can stop the check.
async function judgeLink() {
  checking.hidden = false;
  let module;
  try {
    module = await compiled;
  } catch {
    cannotStart();
    return;
  }
  judging = new Worker(pageScript);  // the same script, as the judge
  const answer = await new Promise((resolve) => {
    judging.addEventListener('message', ({ data }) => resolve(data));
    judging.addEventListener('error', () => resolve({ played: false, why: 'it could not be checked' }));
    judging.postMessage({ compiled: module, address: location.href, gameScript: gameScript.src });
  });
  if (!judging) return;  // the player stopped the check
  judging.terminate();
  judging = null;
  if (!answer.played) {
    refuse(answer.why);
    return;
  }
  checking.hidden = true;
  playback.hidden = false;
  afterFirstWords(settleIn);
  await playBack(answer.steps);
  playback.hidden = true;
  countGame();
  endWith('The shared game has ended.', true);
  waitingForPlayer();
}

// The first game: a link's, played back, or the player's own.
if (location.hash.length > 1) {
  judgeLink();
} else {
  afterFirstWords(settleIn);
  play();
}

// --- For the browser test ---------------------------------------------------------

// What the browser test may look at and do, all behind this one function,
// which nothing on the page calls.
window.vortanoxTest = () => ({
  // The terminal's whole text, scrollback included, up to the cursor, with
  // the blanks never written left out.
  screen() {
    const buffer = terminal.buffer.active;
    let text = '';
    for (let row = 0; row <= buffer.baseY + buffer.cursorY; row += 1) {
      const line = buffer.getLine(row);
      if (row > 0 && !line.isWrapped) text += '\n';
      text += line.translateToString(true);
    }
    return text;
  },
  columns: () => terminal.cols,
  terminal,
  // Bytes written to the terminal as the game writes them.
  write: writeAsTheGame,
  links: { linkOf, gameOfLink, spellWait },
  mostWaits,
  expecting: waitingFor,
});

// The game's script takes its settings from here.
window.Module = {
  vortanoxHost: pageHost,
  noInitialRun: true,
  onRuntimeInitialized() {
    gameReady(window.Module);
  },
  // Instantiated at once when compiled: a compiled module this small needs no
  // wait of its own. Opened from a file, the page runs its scripts but cannot
  // fetch the game: it says so, in the words for that. Served, a game that
  // cannot start (a file cut short, or files of two builds) says so too.
  instantiateWasm(imports, receive) {
    compiled.then((module) => receive(new WebAssembly.Instance(module, imports))).catch(cannotStart);
    return {};
  },
  onAbort: cannotStart,
};

// The game's script, which takes those settings, is run only here: inside
// another site's frame, or in the judge's worker, it is not.
// Both scripts are asked for at the addresses the page names (with their
// build's hash), which the judge's worker uses too.
const gameScript = document.createElement('script');
gameScript.src = document.querySelector('link[rel=preload][as=script]')?.href ?? 'vortanox.js';
const pageScript = document.querySelector('script[src^="page.js"]')?.src ?? 'page.js';
gameScript.addEventListener('error', cannotStart);
document.head.append(gameScript);

function cannotStart() {
  checking.hidden = true;
  if (location.protocol === 'file:') {
    document.documentElement.classList.remove('ready');
  } else {
    document.getElementById('failed').hidden = false;
  }
}
