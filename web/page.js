// The web page: the game's WebAssembly (vortanox.js) on a terminal (xterm.js)
// with a POSIX line discipline between them (xterm-pty). At a question the
// terminal is in its ordinary mode: what is typed is echoed, Backspace edits,
// Enter hands the line to the game. A pause takes one key, the whole of it,
// unechoed. Ctrl-C ends the game, as it does on a terminal.
//
// Kinder than a terminal: at a question, a key that can never be part of an
// answer is refused with a brief cue instead of ending the game's input; Tab
// moves focus, never reaching the game; Ctrl-C copies when text is selected;
// an ended game echoes nothing, and Enter starts a new one. Everything the
// game writes is also read out, through a live region, to screen readers.
//
// A game that ends by its own end leaves its link in the address bar: opened
// anywhere, the link plays the same game back on the same terminal.
//
// Bundled after key-policy.js (what may be typed at each wait) and
// link-format.js (a game as a link), whose names it uses.

// Run after xterm.js, bundled behind its fit add-on and xterm-pty, whose
// names it takes from the page's global scope.
const { FitAddon, Flags, Termios, openpty } = globalThis;

// The game's WebAssembly, compiled while the rest of the page starts up.
const compiled = WebAssembly.compileStreaming(fetch('vortanox.wasm', { credentials: 'same-origin' }));
compiled.catch(() => {});  // answered where it is used

const box = document.getElementById('terminal');
// The page shows once this script runs (see page.css), without the words for
// a page opened from a file, unless the game cannot be loaded.
document.documentElement.classList.add('ready');
const terminal = new Terminal({
  cursorBlink: false,  // idle means idle
  // A monospace font chosen on purpose, the same as page.css gives the page's
  // other monospace text; left to the browser, courier may be a font whose
  // ligatures (ff, fi) some engines apply, and the terminal then measures its
  // letters wrong and draws them apart.
  fontFamily: getComputedStyle(document.documentElement).getPropertyValue('--monospace'),
  fontSize: 15,
  scrollback: 5000,
  theme: { background: '#000000' },
  linkHandler: { activate() {} },  // a link in the terminal's text opens nothing
});
const fit = new FitAddon.FitAddon();
terminal.loadAddon(fit);
terminal.open(box);
// Backspace at the start of a wrapped line goes back to the end of the line
// above, so that erasing an answer erases it on screen too.
const reverseWraparound = '\x1b[?45h';
terminal.write(reverseWraparound);
keepToItself(terminal);

// The game writes plain text, and the page one setting of its own. What only
// someone else would send, the terminal ignores: what makes it answer into
// the game's input (reports of its state, attributes, settings and colours),
// report the mouse or the focus, make a hyperlink, change its colours, or
// repeat a character past the screen's size.
function keepToItself(xterm) {
  const { parser } = xterm;
  const ignored = () => true;
  for (const [prefix, intermediates, final] of [
    ['', '', 'c'], ['>', '', 'c'], ['=', '', 'c'],  // device attributes
    ['', '', 'n'], ['?', '', 'n'],  // device status
    ['', '$', 'p'], ['?', '$', 'p'],  // what a setting is
    ['>', '', 'q'],  // the terminal's version
    ['', '', 't'],  // the window's size and place
  ]) {
    parser.registerCsiHandler({ prefix, intermediates, final }, ignored);
  }
  const reporting = new Set([9, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1015, 1016, 2004]);
  const reports = (params) => params.some((param) => reporting.has(Array.isArray(param) ? param[0] : param));
  parser.registerCsiHandler({ prefix: '?', final: 'h' }, reports);
  parser.registerCsiHandler({ prefix: '?', final: 'l' }, reports);
  parser.registerCsiHandler({ final: 'b' }, ([count]) => (Array.isArray(count) ? count[0] : count) > xterm.cols * xterm.rows);
  for (const ident of [4, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 52, 104, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119]) {
    parser.registerOscHandler(ident, ignored);
  }
  for (const final of 'pq') parser.registerDcsHandler({ intermediates: '$', final }, ignored);
  for (const final of 'pq') parser.registerDcsHandler({ intermediates: '+', final }, ignored);
}
// On a touch screen the keys under the terminal type: its hidden text field
// must not raise the letter keyboard.
if (window.matchMedia('(pointer: coarse)').matches) {
  terminal.textarea.setAttribute('inputmode', 'none');
}

// Set by Ctrl-C: the game's reads find input ended and its writes find no
// reader, so it winds down at once without another word.
let interrupted = false;
// Set while a link is rehearsed (see rehearsed): the game plays unseen.
let rehearsing = false;

// Each game has a line discipline of its own, as a new terminal would: no
// half-typed line or setting of one game reaches the next. It has no flow
// control (Ctrl+S would stop all output until Ctrl+Q, which no player knows).
// Between it and the terminal stands the page: what is typed reaches it only
// through handOver below, and what it writes reaches the terminal with no C1
// control in it (U+0080 to U+009F; xterm.js acts on them as on escape
// sequences, and the line discipline echoes them as they are): each is shown
// as U+FFFD, whichever writes its two bytes come in.
let master = null;
let slave = null;
let toLineDiscipline = () => {};
function newLineDiscipline() {
  master?.dispose();
  ({ master, slave } = openpty());
  const settings = slave.ioctl('TCGETS');
  slave.ioctl('TCSETS', new Termios(settings.iflag & ~Flags.IXON, settings.oflag, settings.cflag,
    settings.lflag, settings.cc));
  const shown = new TextDecoder();
  master.activate({
    write(bytes, done) {
      if (rehearsing) {
        queueMicrotask(done);
        return;
      }
      terminal.write(shown.decode(bytes, { stream: true }).replace(/[\x80-\x9f]/g, '\ufffd'), done);
    },
    onData(listener) {
      toLineDiscipline = listener;
      return { dispose() { toLineDiscipline = () => {}; } };
    },
    onBinary: () => ({ dispose() {} }),
    onResize: (listener) => terminal.onResize(listener),
  });
  slave.onSignal((signal) => {
    if (signal === 'SIGINT') {
      interrupted = true;
      wake();
    }
  });
  slave.onReadable(wake);
}

let waiting = null;
function wake() {
  if (waiting) waiting();
  waiting = null;
}

// Resolves once typed bytes are there to read, the line has been ended with
// nothing on it (Ctrl-D), or the game is interrupted. A game played from
// answers typed far ahead lets the page draw and answer now and then.
let readsWithoutWaiting = 0;
function typed() {
  if (interrupted || slave.readable) {
    readsWithoutWaiting += 1;
    return readsWithoutWaiting % 64 ? Promise.resolve() : new Promise((resolve) => { setTimeout(resolve, 0); });
  }
  const typing = new Promise((resolve) => { waiting = resolve; });
  if (!rehearsing) waitingForPlayer();
  if (playingBack) typeFromLink();
  return typing;
}

// --- Read out: the game's words in a polite live region ---------------------

const spoken = document.getElementById('spoken');
const spokenLines = 60;  // the most the region holds: the latest screens
const decoder = new TextDecoder();
let unspoken = '';
let speaking = false;
// Adds what the game wrote since the last time, a paragraph a line, once the
// game waits for the player (and so has said all it has to say for now).
// Answers typed ahead are taken at once, in one go: only then is anything
// said, and only the latest lines.
function speak() {
  if (speaking || rehearsing) return;
  speaking = true;
  setTimeout(() => {
    speaking = false;
    const lines = unspoken.split('\n').map((line) => line.trim()).filter(Boolean).slice(-spokenLines);
    unspoken = '';
    for (const line of lines) {
      const paragraph = document.createElement('p');
      paragraph.textContent = line;
      spoken.append(paragraph);
    }
    while (spoken.childElementCount > spokenLines) spoken.firstElementChild.remove();
  }, 0);
}

// --- What the keyboard may do -------------------------------------------------

// What the game waits for: a line at a question, a key at a pause, or nothing
// (before the first game, and once a game has ended).
let expecting = 'nothing';
// While a link plays back, only the link types.
let playingBack = false;

const ended = document.getElementById('ended');
const cue = document.getElementById('cue');
let cueTimer = 0;
function say(words) {
  cue.textContent = words;
  clearTimeout(cueTimer);
  cueTimer = setTimeout(() => { cue.textContent = ''; }, 2500);
}
const onlyNumbers = 'Only numbers here: type a number, then Enter.';
function refuse(event) {
  event.preventDefault();
  say(onlyNumbers);
}

const canBePartOfAnAnswer = (key) => /^[0-9+\- ]$/.test(key);
const editing = new Set(['Enter', 'Backspace']);
const modifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph']);

terminal.attachCustomKeyEventHandler((event) => {
  if (event.key === 'Tab') return false;  // the browser moves focus
  const withCommand = event.ctrlKey || event.metaKey;
  if (withCommand && event.key.toLowerCase() === 'c' && terminal.hasSelection()) {
    return false;  // the browser copies the selection
  }
  if (event.ctrlKey && /^[sq]$/i.test(event.key)) {  // no flow control, and no dialog to save the page
    event.preventDefault();
    return false;
  }
  if (event.type !== 'keydown' || modifiers.has(event.key)) return true;
  if (playingBack || expecting === 'nothing') {
    event.preventDefault();
    if (event.key === 'Enter' && !playingBack && !ended.hidden) newGame();
    return false;
  }
  if (expecting === 'key') return true;
  // Ctrl-C, Ctrl-U and the like; not Ctrl with an arrow or a function key.
  if (withCommand && !event.altKey && event.key.length === 1) return true;
  if (editing.has(event.key) || (canBePartOfAnAnswer(event.key) && !event.altKey)) return true;
  refuse(event);
  return false;
});

// Text given at once rather than key by key (a paste; a phone keyboard's or
// an input method's commit; text inserted by assistive software) goes to the
// terminal in one piece, with its line ends as Enter, by the same rules as
// keys: at a pause its first character is the key, and the rest, as all of
// a question's text, is kept to what can be part of an answer; nothing while
// a link plays back or once the game has ended. (Left to the terminal's text
// field, inserted text would be taken a character at a time and lose its
// line ends.)
function typeText(text, event) {
  if (playingBack || expecting === 'nothing') return;
  const typing = text.replace(/\r\n?|\n/g, '\r');
  const key = expecting === 'key' ? [...typing][0] ?? '' : '';
  const rest = typing.slice(key.length);
  const answer = rest.replace(/[^0-9+\- \r]/g, '');
  if (answer !== rest) refuse(event);
  if (key + answer) terminal.input(key + answer, true);
}
let keyHeld = false;  // text typed with a key is the key's, which the terminal takes
terminal.textarea.addEventListener('keydown', () => { keyHeld = true; }, { capture: true });
terminal.textarea.addEventListener('keyup', () => { keyHeld = false; }, { capture: true });
terminal.textarea.addEventListener('beforeinput', (event) => {
  if (keyHeld || event.isComposing) return;
  if (event.inputType !== 'insertText' && event.inputType !== 'insertLineBreak') return;
  event.preventDefault();
  event.stopImmediatePropagation();
  typeText(event.inputType === 'insertLineBreak' ? '\n' : event.data ?? '', event);
}, { capture: true });
box.addEventListener('paste', (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
  typeText(event.clipboardData?.getData('text/plain') ?? '', event);
}, { capture: true });

// --- The game's host on the page (see host-contract.js) --------------------

// What the terminal was given during each of this game's waits for the
// player (a question or a pause), spelt as a link spells it: the waits before
// this one, and this one so far. A game typed past what a link may hold is
// kept no further.
let spelled = '';
let thisWait = null;  // { pause, typed }
let waitsSoFar = 0;
function beginWait(pause) {
  endWait();
  thisWait = { pause, typed: '' };
  waitsSoFar += 1;
}
function endWait() {
  if (thisWait && spelled.length <= longestText) spelled += spellWait(thisWait.pause, thisWait.typed);
  thisWait = null;
}

// The one way in to the game: what is typed reaches the line discipline, and
// is kept, only while the game waits, only from whoever types now (the link
// while one plays back, the player otherwise), and only when it fits the wait.
// Whether it was taken.
function handOver(data, fromLink) {
  if (!thisWait || expecting === 'nothing' || fromLink !== playingBack) return false;
  if (!fitsWait(thisWait.pause && thisWait.typed === '', data)) return false;
  thisWait.typed += data;
  toLineDiscipline(data);
  return true;
}
// Keys, the keys under the terminal, pastes and inserted text, an input
// method's words, and anything the terminal itself would send.
terminal.onData((data) => {
  if (!handOver(data, false) && expecting === 'line' && !playingBack) {
    say(onlyNumbers);
  }
});

const pageHost = {
  async read(capacity) {
    speak();
    expecting = 'line';
    beginWait(false);
    await typed();
    if (interrupted) return new Uint8Array(0);
    return Uint8Array.from(slave.read(capacity));
  },
  write(bytes) {
    if (interrupted) return false;
    if (!rehearsing) unspoken += decoder.decode(bytes, { stream: true });
    slave.write(Array.from(bytes));
    return true;
  },
  isInteractive() {
    return true;
  },
  async takeKey() {
    speak();
    expecting = 'key';
    beginWait(true);
    const ordinary = slave.ioctl('TCGETS');
    slave.ioctl('TCSETS', new Termios(ordinary.iflag, ordinary.oflag, ordinary.cflag,
      ordinary.lflag & ~(Flags.ICANON | Flags.ECHO), ordinary.cc));
    await typed();
    if (!interrupted) {
      // The terminal hands over a key's bytes together: the rest of a key is
      // there when its first byte is.
      const next = () => (slave.readable ? slave.read(1)[0] : undefined);
      Module.vortanoxTakeOneKey(next(), next);
    }
    slave.ioctl('TCSETS', ordinary);
    expecting = 'line';
  },
};

// --- Playing a link back --------------------------------------------------------

let linkTexts = null;  // the texts of the link being played back
let skipping = false;
let skipNow = () => {};
let beats = 0;
let unplayable = '';  // why a link stopped short, if it did

// A moment for the watcher to follow; none once the player skips to the end,
// but a pause now and then for the page to draw and answer.
function beat(milliseconds) {
  beats += 1;
  if (skipping && beats % 64) return Promise.resolve();
  return new Promise((resolve) => {
    skipNow = resolve;
    setTimeout(resolve, skipping ? 0 : milliseconds);
  });
}

// Types the link's text for the wait now begun as a player would: at a pause
// its first whole key at once, then a character at a time. Once the game has
// what it waited for, the rest of the text goes at once: it was typed
// together with the key that ended the wait. Text a player could not have
// typed at this wait is not typed at all.
async function typeFromLink() {
  const { pause } = thisWait;
  let text = linkTexts[waitsSoFar - 1];
  if (text === '' && pause) text = '\r';
  if (text === undefined || !fitsWait(pause, text)) {
    stopPlayback();
    return;
  }
  await beat(pause ? 700 : 600);
  const keyLength = pause ? firstKeyLength(text) : 0;
  const units = [...(keyLength ? [text.slice(0, keyLength)] : []), ...text.slice(keyLength)];
  for (let at = 0; at < units.length && waiting; at += 1) {
    handOver(units[at], true);
    if (!waiting) {
      const rest = units.slice(at + 1).join('');
      if (rest) handOver(rest, true);
    } else if (at + 1 < units.length) {
      await beat(110);
    }
  }
  if (waiting) stopPlayback();  // the link ends while the game still waits
}

// Only a link made by hand stops short.
function stopPlayback() {
  unplayable = 'This link cannot be played to its end: it was changed.';
  interrupted = true;
  wake();
}

// A link is rehearsed before it is shown: the game plays it through at once,
// unseen and unheard, and only a link whose every wait's text fits its wait,
// and whose game ends by its own end with the very same link, is then played
// on screen. Nothing of any other link is typed where it shows.
async function rehearsed(texts, fragment) {
  linkTexts = texts;
  [playingBack, rehearsing, skipping] = [true, true, true];
  await runGame();
  const played = !interrupted && linkOf(spelled) === fragment;
  [playingBack, rehearsing, skipping] = [false, false, false];
  return played;
}

const playback = document.getElementById('playback');
document.getElementById('skip').addEventListener('click', () => {
  skipping = true;
  skipNow();
  terminal.focus();
});

// A link pasted into the address bar of an open page changes only its
// fragment: the page starts again with it.
window.addEventListener('hashchange', () => location.reload());

// --- Games, one after another ---------------------------------------------------

// The keys under the terminal type into it as the keyboard does; once the
// game has ended, Enter starts a new one and the others do nothing.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (playingBack) return;
    if (expecting !== 'nothing') {
      terminal.input(button.dataset.key, true);
    } else if (button.dataset.key === '\r' && !ended.hidden) {
      newGame();
    }
  });
}

// What need not come before the game's first words on screen, and so comes
// after them: the terminal fills its box, whatever changes the box's size; it
// takes the keyboard's focus; and the service worker (with it the icons)
// keeps the site for playing offline.
function settleIn() {
  new ResizeObserver(() => fit.fit()).observe(box);
  terminal.focus();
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

const verdict = document.getElementById('verdict');
const copy = document.getElementById('copy');
const linkField = document.getElementById('link');
function endWith(words, withLink = false) {
  verdict.textContent = words;
  copy.hidden = !withLink;
  linkField.hidden = true;
  ended.hidden = false;
}

const addressWithout = () => location.href.split('#')[0];

// The address becomes the link to the game just ended, when it can.
function offerLink(playedBack) {
  const fragment = linkOf(spelled);
  const address = fragment && `${addressWithout()}#${fragment}`;
  if (playedBack && `#${fragment}` !== location.hash) {
    endWith('The link played back differently from the game it was made of: it was changed.');
  } else if (!address) {
    endWith('The game has ended. It is too long to share as a link.');
  } else if (address.length > longestLink) {
    endWith(`The game has ended. It is too long to share: its link would have ${address.length} characters, and a link may have ${longestLink}.`);
  } else {
    history.replaceState(null, '', `#${fragment}`);
    endWith(playedBack ? 'The shared game has ended.'
      : 'The game has ended. The address is now its link: whoever opens it watches this game.', true);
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

// One game, on a line discipline of its own, to its end.
async function runGame() {
  interrupted = false;
  unplayable = '';
  spelled = '';
  thisWait = null;
  waitsSoFar = 0;
  newLineDiscipline();
  expecting = 'line';
  await Module.ccall('playOnPage', 'number', [], [], { async: true });
  expecting = 'nothing';
  endWait();
}

async function play() {
  ended.hidden = true;
  playback.hidden = !playingBack;
  await runGame();
  speak();
  const playedBack = playingBack;
  playingBack = false;
  playback.hidden = true;
  document.documentElement.dataset.games = String(Number(document.documentElement.dataset.games || 0) + 1);
  if (interrupted) endWith(unplayable || 'The game has ended.');
  else offerLink(playedBack);
  waitingForPlayer();
}

function newGame() {
  if (location.hash) history.replaceState(null, '', addressWithout());
  terminal.reset();
  terminal.write(reverseWraparound);
  terminal.focus();
  play();
}
document.getElementById('again').addEventListener('click', newGame);

// The texts of the link the page was opened at (null for none), or why it
// cannot be played. Nothing of an address longer than a link may be is read.
function linkOpened() {
  const fragment = location.hash.slice(1);
  if (!fragment) return null;
  if (location.href.length > longestLink) return 'it is longer than any link of this page';
  return gameOfLink(fragment);
}

// The first game: a link's, played back, or the player's own.
async function start() {
  let texts = linkOpened();
  if (Array.isArray(texts) && !(await rehearsed(texts, location.hash.slice(1)))) {
    texts = 'it was changed or cut short';
  }
  if (typeof texts === 'string') {
    endWith(`This link cannot be played: ${texts}. A new game of your own starts with the button or Enter.`);
    settleIn();
    return;
  }
  afterFirstWords(settleIn);
  linkTexts = texts;
  playingBack = texts !== null;
  play();
}

// --- For the browser test ---------------------------------------------------------

// The page says each time the game begins to wait for the player, and when a
// game ends (which counts as a wait), with an event on the document.
function waitingForPlayer() {
  document.dispatchEvent(new Event('vortanoxwait'));
}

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
  write: (bytes) => slave.write(bytes),
  links: { linkOf, gameOfLink, spellWait },
  expecting: () => expecting,
});

// The game's script, loaded after this one, takes its settings from here.
window.Module = {
  vortanoxHost: pageHost,
  noInitialRun: true,
  onRuntimeInitialized: start,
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

function cannotStart() {
  if (location.protocol === 'file:') {
    document.documentElement.classList.remove('ready');
  } else {
    document.getElementById('failed').hidden = false;
  }
}
