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
// The page's script is in parts, bundled in this order into one script
// (web/CMakeLists.txt), in one scope: key-policy.js (what may be typed at
// each wait), link-format.js (a game as a link), this file (the terminal and
// its line discipline), reading-out.js, keyboard.js, host.js, playback.js and
// games.js.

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
