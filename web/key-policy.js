// What a player on this page can type, wait by wait: the rule the page's
// keys, pastes and playbacks all keep to (see page.js), and that a link is
// held to. Pure; bundled with the page's script, and loaded as it is by the
// unit test of the link format. Takes one whole key by the rule the game's
// hosts share (host-contract.js, `Module.vortanoxTakeOneKey`).

// What a player on this page can type at a question: what can be part of an
// answer, Enter, and the editing and control keys (not Tab, Ctrl+S or Ctrl+Q).
const answerable = /^[0-9+\- \x00-\x08\x0a-\x10\x12\x14-\x1f\x7f]*$/;
// What a key can never send: the C1 controls, and Ctrl+S and Ctrl+Q.
const neverKeyed = /[\x11\x13\x80-\x9f]/;

// How many characters of `text` make its first whole key (see
// host-contract.js for the rule a pause follows).
function firstKeyLength(text) {
  const bytes = new TextEncoder().encode(text);
  let taken = 0;
  const next = () => (taken < bytes.length ? bytes[taken++] : undefined);
  if (next() === undefined) return 0;
  Module.vortanoxTakeOneKey(bytes[0], next);
  return new TextDecoder().decode(bytes.subarray(0, taken)).length;
}

// Whether `text` is something a player on this page could type at a wait:
// at a question (or a pause whose key has been given), only what is
// answerable; at a pause, one whole key, then what could be typed ahead for
// the question that follows.
function fitsWait(keyDue, text) {
  const keyLength = keyDue ? firstKeyLength(text) : 0;
  if (keyDue && (keyLength === 0 || neverKeyed.test(text.slice(0, keyLength)))) return false;
  return answerable.test(text.slice(keyLength));
}

// Whether `text` is one whole ordinary key (no control byte the line
// discipline acts on), which passes a pause as any other would.
function isOneOrdinaryKey(text) {
  return text !== '' && !/[\x00-\x08\x0b\x0c\x0e-\x1a\x1c-\x1f\x7f]/.test(text)
    && firstKeyLength(text) === text.length;
}
