// The page's terminal (xterm.js), and the line discipline (xterm-pty) each
// game has between it and the game, as a new terminal would.
//
// The game writes plain text, and the page one setting of its own. What only
// someone else would send, the terminal ignores (see keepToItself), and no
// C1 control reaches it.
import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import { Flags, Termios, openpty } from 'xterm-pty';

export const box = document.getElementById('terminal');

export const terminal = new Terminal({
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
export const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(box);
// Backspace at the start of a wrapped line goes back to the end of the line
// above, so that erasing an answer erases it on screen too.
const reverseWraparound = '\x1b[?45h';
terminal.write(reverseWraparound);
keepToItself(terminal);

// A clean terminal for the next game.
export function freshTerminal() {
  terminal.reset();
  terminal.write(reverseWraparound);
}

// What only someone else would send, the terminal ignores: what makes it
// answer into the game's input (reports of its state, attributes, settings
// and colours), report the mouse or the focus, make a hyperlink, change its
// colours, or repeat a character past the screen's size.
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

// What reaches the terminal: text with every C1 control (U+0080 to U+009F,
// which xterm.js acts on as on escape sequences, and the line discipline
// echoes as they are) shown as U+FFFD.
export const withoutC1 = (text) => text.replace(/[\x80-\x9f]/g, '\ufffd');

// A line discipline of its own for one game: no half-typed line or setting of
// one game reaches the next. It has no flow control (Ctrl+S would stop all
// output until Ctrl+Q, which no player knows). What it writes reaches the
// terminal without C1 controls, whichever writes their two bytes come in;
// what is typed reaches it only through `give`. `onSignal` hears its
// signals, `onReadable` when the game has something to read.
export function newLineDiscipline(onSignal, onReadable) {
  const { master, slave } = openpty();
  const settings = slave.ioctl('TCGETS');
  slave.ioctl('TCSETS', new Termios(settings.iflag & ~Flags.IXON, settings.oflag, settings.cflag,
    settings.lflag, settings.cc));
  const shown = new TextDecoder();
  let toLineDiscipline = () => {};
  master.activate({
    write(bytes, done) {
      terminal.write(withoutC1(shown.decode(bytes, { stream: true })), done);
    },
    onData(listener) {
      toLineDiscipline = listener;
      return { dispose() { toLineDiscipline = () => {}; } };
    },
    onBinary: () => ({ dispose() {} }),
    onResize: (listener) => terminal.onResize(listener),
  });
  slave.onSignal(onSignal);
  slave.onReadable(onReadable);
  return {
    slave,
    // Typed text, in pieces the line discipline takes whole however long
    // the text.
    give(text) {
      for (let at = 0; at < text.length; at += 4096) toLineDiscipline(text.slice(at, at + 4096));
    },
    // The game's keys at a pause: one whole key, unechoed; its lines otherwise.
    keysOneByOne(on) {
      const now = slave.ioctl('TCGETS');
      const lflag = on ? now.lflag & ~(Flags.ICANON | Flags.ECHO) : now.lflag | Flags.ICANON | Flags.ECHO;
      slave.ioctl('TCSETS', new Termios(now.iflag, now.oflag, now.cflag, lflag, now.cc));
    },
    dispose: () => master.dispose(),
  };
}
