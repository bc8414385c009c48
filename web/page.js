// The web page: the game's WebAssembly (vortanox.js) on a terminal (xterm.js)
// with a POSIX line discipline between them (xterm-pty). At a question the
// terminal is in its ordinary mode: what is typed is echoed, Backspace edits,
// Enter hands the line to the game. A pause takes one key, the whole of it,
// unechoed. Ctrl-C ends the game, as it does on a terminal.
import { Flags, Termios, openpty } from './xterm-pty.mjs';

const terminal = new Terminal({
  cursorBlink: true,
  fontSize: 15,
  scrollback: 5000,
  theme: { background: '#000000' },
});
const fit = new FitAddon.FitAddon();
const { master, slave } = openpty();
terminal.loadAddon(master);
terminal.loadAddon(fit);
terminal.open(document.getElementById('terminal'));
// The terminal fills its box, whatever changes the box's size.
new ResizeObserver(() => fit.fit()).observe(document.getElementById('terminal'));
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

// The game's host on the page (see host-contract.js).
const pageHost = {
  async read(capacity) {
    await typed();
    if (interrupted) return new Uint8Array(0);
    return Uint8Array.from(slave.read(capacity));
  },
  write(bytes) {
    if (interrupted) return false;
    slave.write(Array.from(bytes));
    return true;
  },
  isInteractive() {
    return true;
  },
  async takeKey() {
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
  },
};

// The keys under the terminal type into it as the keyboard does.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => terminal.input(button.dataset.key, true));
}

const ended = document.getElementById('ended');
async function play() {
  ended.hidden = true;
  interrupted = false;
  if (slave.readable) slave.read();  // keys typed after the last game
  await Module.ccall('playOnPage', 'number', [], [], { async: true });
  document.documentElement.dataset.games = String(Number(document.documentElement.dataset.games || 0) + 1);
  ended.hidden = false;
  document.getElementById('again').focus();
}
document.getElementById('again').addEventListener('click', () => {
  terminal.reset();
  terminal.focus();
  play();
});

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
};
