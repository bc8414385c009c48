// Part of the page's script (web/CMakeLists.txt bundles the parts in order):
// the game's host on the page, the one way typed text reaches the game, and
// what is kept of it for a link.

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
