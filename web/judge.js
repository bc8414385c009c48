// The judge of a shared link: whether the link the page was opened at is a
// game this page made, played to its own end, and what that game shows. It
// plays the game on a host of its own, with the page's line discipline but
// no terminal, no page and no timers: the link's texts in, the screen's text
// out, at once. The page runs it off its main thread (judge-worker.js); the
// tests run it under Node.js.
//
// Its cost is bounded by counts before the game runs: the address's length,
// what the link unpacks to, how many waits it holds, and how long a line it
// types.
import { fitsWait, firstKeyLength, keptOnLine, emptyLine, longestLine } from './key-policy.js';
import { gameOfLink, linkOf, longestLink } from './link-format.js';
import { takeOneKey } from './one-key.js';
import { newWaits } from './waits.js';

// The most waits a link may hold: a day's play, more than five hours at a
// wait a second (a battle's turn takes three). Judged, such a game takes
// about half a second.
export const mostWaits = 20000;

// The texts of the link `address` was opened at (null for none), or why it
// cannot be played, judged by counts alone: nothing of an address longer
// than a link may be is read.
export function linkTexts(address) {
  const at = address.indexOf('#');
  const fragment = at < 0 ? '' : address.slice(at + 1);
  if (!fragment) return null;
  if (address.length > longestLink) return 'it is longer than any link of this page';
  const texts = gameOfLink(fragment);
  if (typeof texts === 'string') return texts;
  if (texts.length > mostWaits) {
    return `it holds ${texts.length} waits for the player, and a link may hold ${mostWaits}`;
  }
  if (longestLineTyped(texts) > longestLine + 64) {
    return `it types a line longer than a terminal keeps (${longestLine} characters)`;
  }
  return texts;
}

// The longest line the texts type, as the line discipline would hold it, each
// text from a line of its own (a pause's key counted in: a key is a few
// characters). The game's run holds every line to the limit exactly.
const longRun = new RegExp(`[^\\r\\n\\x04\\x03\\x1c\\x1a\\x15]{${longestLine + 1}}`);
function longestLineTyped(texts) {
  let longest = 0;
  for (const text of texts) {
    if (longRun.test(text)) longest = Math.max(longest, keptOnLine(emptyLine, text, Infinity).line.longest);
  }
  return longest;
}

// The screen's record of a judged game: what the terminal is given, in steps,
// each with what the game said in it (for reading out) and the pause after it
// at the watcher's pace: before each wait's answer, and between its keys.
const atAQuestion = 600;
const atAPause = 700;
const betweenKeys = 110;
const keysShown = 16;  // of a line, one by one

// Bytes as text, C1 controls shown as U+FFFD, as the page shows them.
function asText(decoder, bytes) {
  const text = decoder.decode(bytes, { stream: true });
  return /[\x80-\x9f]/.test(text) ? text.replace(/[\x80-\x9f]/g, '\ufffd') : text;
}

// The game of a loaded module of vortanox.js: `play(host)` runs one game on
// that host and resolves at its end.
export function gameOf(Module) {
  return {
    async play(host) {
      Module.vortanoxHost = host;
      await Module.ccall('playOnPage', 'number', [], [], { async: true });
    },
  };
}

// Plays the game of `texts` on `game` (an object whose `play(host)` runs one
// game to its end on that host and resolves then), through the line
// discipline `pty` (xterm-pty's `{ openpty, Termios, Flags }`, the page's
// own), and judges it: `played` is
// whether every wait's text fits its wait, the game ends by its own end, and
// its link is `fragment`; `why` says why not; `steps` is the screen's record.
export async function judge(game, { openpty, Termios, Flags }, texts, fragment) {
  const { master, slave } = openpty();
  const settings = slave.ioctl('TCGETS');
  slave.ioctl('TCSETS', new Termios(settings.iflag & ~Flags.IXON, settings.oflag, settings.cflag,
    settings.lflag, settings.cc));
  const waits = newWaits();
  const decoder = new TextDecoder();
  const gameDecoder = new TextDecoder();
  const steps = [];
  let shown = '';
  let said = '';
  let interrupted = false;
  let why = '';
  let toLineDiscipline = () => {};
  master.activate({
    write(bytes, done) {
      shown += asText(decoder, bytes);
      done();
    },
    onData(listener) {
      toLineDiscipline = listener;
      return { dispose() {} };
    },
    onBinary: () => ({ dispose() {} }),
    onResize: () => ({ dispose() {} }),
  });
  slave.onSignal((signal) => {
    if (signal === 'SIGINT') interrupted = true;
  });
  const step = (pause) => {
    steps.push({ shown, said, pause });
    shown = '';
    said = '';
  };
  const stop = (reason) => {
    why ||= reason;
    interrupted = true;
  };
  const hand = (data) => {
    const kept = waits.take(data);
    if (kept !== data) {
      stop('it types what a player could not have typed');
      return;
    }
    for (let at = 0; at < kept.length; at += 4096) toLineDiscipline(kept.slice(at, at + 4096));
  };

  // Types the link's text for the wait now begun as the player did: at a
  // pause its first whole key, then a character at a time; once the game has
  // what it waited for, the rest at once. (Past the first few characters of
  // a line, the rest of it goes in one piece: only a line's end can end a
  // wait, and a long line is no sight to watch.)
  const typeWait = (pause) => {
    let text = texts[waits.count() - 1];
    if (text === '' && pause) text = '\r';
    if (text === undefined) {
      stop('it ends while the game still waits');
      return;
    }
    if (!fitsWait(pause, text)) {
      stop('it types what a player could not have typed');
      return;
    }
    step(pause ? atAPause : atAQuestion);
    const keyLength = pause ? firstKeyLength(text) : 0;
    const units = keyLength ? [text.slice(0, keyLength)] : [];
    for (const piece of text.slice(keyLength).match(/[^\r\n\x04\x03\x1c\x1a]*[\r\n\x04\x03\x1c\x1a]?/g)) {
      units.push(...piece.slice(0, keysShown), ...(piece.length > keysShown ? [piece.slice(keysShown)] : []));
    }
    for (let at = 0; at < units.length && !interrupted; at += 1) {
      hand(units[at]);
      if (slave.readable) {
        const rest = units.slice(at + 1).join('');
        if (rest && !interrupted) hand(rest);
        return;
      }
      if (at + 1 < units.length) step(betweenKeys);
    }
    if (!interrupted && !slave.readable) stop('it ends while the game still waits');
  };

  // A wait whose input is already there (answers typed ahead): the page
  // still takes keys at it while it lets the browser draw now and then, and
  // they follow what is there.
  const typeAhead = (pause) => {
    const text = texts[waits.count() - 1];
    if (!text) return;
    if (fitsWait(pause, text)) hand(text);
    else stop('it types what a player could not have typed');
  };
  const typeAt = (pause) => {
    if (interrupted) return;
    if (slave.readable) typeAhead(pause);
    else typeWait(pause);
  };

  const host = {
    read(capacity) {
      waits.begin(false);
      typeAt(false);
      if (interrupted) return new Uint8Array(0);
      return Uint8Array.from(slave.read(capacity));
    },
    // What the game writes goes to the screen as the line discipline would
    // put it there (each line end as CR LF), without the long way through
    // it: at a question or a pause nothing else it does changes the text.
    write(bytes) {
      if (interrupted) return false;
      const text = asText(gameDecoder, bytes);
      said += text;
      shown += text.replace(/\n/g, '\r\n');
      return true;
    },
    isInteractive: () => true,
    takeKey() {
      waits.begin(true);
      const ordinary = slave.ioctl('TCGETS');
      slave.ioctl('TCSETS', new Termios(ordinary.iflag, ordinary.oflag, ordinary.cflag,
        ordinary.lflag & ~(Flags.ICANON | Flags.ECHO), ordinary.cc));
      typeAt(true);
      if (!interrupted) {
        // The bytes of one key are handed over together.
        const next = () => (slave.readable ? slave.read(1)[0] : undefined);
        takeOneKey(next(), next);
      }
      slave.ioctl('TCSETS', ordinary);
    },
  };
  await game.play(host);
  waits.end();
  step(0);
  master.dispose();
  const played = !interrupted && linkOf(waits.spelling()) === fragment;
  if (!played) why ||= interrupted ? 'it does not end by the game\'s own end' : 'it was changed or cut short';
  return { played, why: played ? '' : why, steps };
}
