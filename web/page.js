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
import { Flags, Termios, openpty } from './xterm-pty.mjs';

// The game's WebAssembly, compiled while the rest of the page starts up.
const compiled = WebAssembly.compileStreaming(fetch('vortanox.wasm', { credentials: 'same-origin' }));

const box = document.getElementById('terminal');
box.replaceChildren();  // the words for a page opened from a file, not needed here
const terminal = new Terminal({
  cursorBlink: false,  // idle means idle
  fontSize: 15,
  scrollback: 5000,
  theme: { background: '#000000' },
});
const fit = new FitAddon.FitAddon();
const { master, slave } = openpty();
terminal.loadAddon(master);
terminal.loadAddon(fit);
terminal.open(box);
// Backspace at the start of a wrapped line goes back to the end of the line
// above, so that erasing an answer erases it on screen too.
const reverseWraparound = '\x1b[?45h';
terminal.write(reverseWraparound);
// The terminal fills its box, whatever changes the box's size: from the
// frame after the one that first shows the game, which need not wait for it.
let fitting = false;
function fillTheBox() {
  if (fitting) return;
  fitting = true;
  requestAnimationFrame(() => setTimeout(() => new ResizeObserver(() => fit.fit()).observe(box), 0));
}
// On a touch screen the keys under the terminal type: its hidden text field
// must not raise the letter keyboard.
if (window.matchMedia('(pointer: coarse)').matches) {
  terminal.textarea.setAttribute('inputmode', 'none');
}
terminal.focus();

// Set by Ctrl-C: the game's reads find input ended and its writes find no
// reader, so it winds down at once without another word.
let interrupted = false;
slave.onSignal((signal) => {
  if (signal === 'SIGINT') {
    interrupted = true;
    wake();
  }
});

let waiting = null;
function wake() {
  if (waiting) waiting();
  waiting = null;
}
slave.onReadable(wake);

// Resolves once typed bytes are there to read, or the game is interrupted.
function typed() {
  if (interrupted || slave.readable) return Promise.resolve();
  return new Promise((resolve) => { waiting = resolve; });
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
  if (speaking) return;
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
// more once it has ended.
let expecting = 'line';

const cue = document.getElementById('cue');
let cueTimer = 0;
function refuse(event) {
  event.preventDefault();
  cue.textContent = 'Only numbers here: type a number, then Enter.';
  clearTimeout(cueTimer);
  cueTimer = setTimeout(() => { cue.textContent = ''; }, 2500);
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
  if (event.type !== 'keydown' || modifiers.has(event.key)) return true;
  if (expecting === 'nothing') {
    event.preventDefault();
    if (event.key === 'Enter') newGame();
    return false;
  }
  if (expecting === 'key') return true;
  if (withCommand && !event.altKey) return true;  // Ctrl-C, Ctrl-U and the like
  if (editing.has(event.key) || (canBePartOfAnAnswer(event.key) && !event.altKey)) return true;
  refuse(event);
  return false;
});

// Text that arrives as input events rather than keys (a phone keyboard's or
// an input method's commit, text inserted by assistive software) goes to the
// terminal in one piece, with its line ends as Enter, by the same rules as
// keys: at a question only what can be part of an answer, and nothing once
// the game has ended. (Left to the terminal's text field, it would be taken a
// character at a time and lose its line ends.)
let keyHeld = false;  // text typed with a key is the key's, which the terminal takes
terminal.textarea.addEventListener('keydown', () => { keyHeld = true; }, { capture: true });
terminal.textarea.addEventListener('keyup', () => { keyHeld = false; }, { capture: true });
terminal.textarea.addEventListener('beforeinput', (event) => {
  if (keyHeld || event.isComposing) return;
  if (event.inputType !== 'insertText' && event.inputType !== 'insertLineBreak') return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (expecting === 'nothing') return;
  let text = (event.inputType === 'insertLineBreak' ? '\n' : event.data ?? '').replace(/\r\n?|\n/g, '\r');
  if (expecting === 'line') {
    const answerable = text.replace(/[^0-9+\- \r]/g, '');
    if (answerable !== text) refuse(event);
    text = answerable;
  }
  if (text) terminal.input(text, true);
}, { capture: true });

// --- The game's host on the page (see host-contract.js) --------------------

const pageHost = {
  async read(capacity) {
    speak();
    expecting = 'line';
    await typed();
    if (interrupted) return new Uint8Array(0);
    return Uint8Array.from(slave.read(capacity));
  },
  write(bytes) {
    if (interrupted) return false;
    unspoken += decoder.decode(bytes, { stream: true });
    slave.write(Array.from(bytes));
    return true;
  },
  isInteractive() {
    return true;
  },
  async takeKey() {
    speak();
    expecting = 'key';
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

// The keys under the terminal type into it as the keyboard does; once the
// game has ended, Enter starts a new one and the others do nothing.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (expecting !== 'nothing') {
      terminal.input(button.dataset.key, true);
    } else if (button.dataset.key === '\r') {
      newGame();
    }
  });
}

// Kept for playing offline, once the game's title is on screen: the service
// worker (and with it the icons) load after it, and only once.
let kept = false;
function keepForOffline() {
  if (kept || !('serviceWorker' in navigator)) return;
  kept = true;
  requestAnimationFrame(() => setTimeout(() => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }, 0));
}

const ended = document.getElementById('ended');
async function play() {
  ended.hidden = true;
  interrupted = false;
  expecting = 'line';
  if (slave.readable) slave.read();  // keys typed after the last game
  const game = Module.ccall('playOnPage', 'number', [], [], { async: true });
  fillTheBox();
  keepForOffline();
  await game;
  speak();
  expecting = 'nothing';
  document.documentElement.dataset.games = String(Number(document.documentElement.dataset.games || 0) + 1);
  ended.hidden = false;
}

function newGame() {
  terminal.reset();
  terminal.write(reverseWraparound);
  terminal.focus();
  play();
}
document.getElementById('again').addEventListener('click', newGame);

// For the browser test: the terminal's whole text, scrollback included, up to
// the cursor, with the blanks never written left out; and its width.
window.vortanoxScreen = () => {
  const buffer = terminal.buffer.active;
  let text = '';
  for (let row = 0; row <= buffer.baseY + buffer.cursorY; row += 1) {
    const line = buffer.getLine(row);
    if (row > 0 && !line.isWrapped) text += '\n';
    text += line.translateToString(true);
  }
  return text;
};
window.vortanoxColumns = () => terminal.cols;

// The game's script, loaded after this one, takes its settings from here.
window.Module = {
  vortanoxHost: pageHost,
  noInitialRun: true,
  onRuntimeInitialized: play,
  // Instantiated at once when compiled: a compiled module this small needs no
  // wait of its own.
  instantiateWasm(imports, receive) {
    compiled.then((module) => receive(new WebAssembly.Instance(module, imports)));
    return {};
  },
};
