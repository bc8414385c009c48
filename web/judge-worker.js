// The judge of a link, off the page's main thread: the page posts the game's
// compiled WebAssembly, the address it was opened at and that of the game's
// script; the worker answers with the verdict and, for a link that plays, the
// screen's record. The page ends the worker when it has its answer or the
// player stops the check.
import * as pty from 'xterm-pty';

import { gameOf, judge, linkTexts } from './judge.js';

self.addEventListener('message', async ({ data: { compiled, address, gameScript } }) => {
  const texts = linkTexts(address);
  if (texts === null || typeof texts === 'string') {
    self.postMessage({ played: false, why: texts ?? 'it holds no game', steps: [] });
    return;
  }
  await new Promise((resolve) => {
    self.Module = {
      noInitialRun: true,
      vortanoxHost: {},  // the judge's, given for each game
      instantiateWasm(imports, receive) {
        receive(new WebAssembly.Instance(compiled, imports));
        return {};
      },
      onRuntimeInitialized: resolve,
    };
    self.importScripts(gameScript);
  });
  self.postMessage(await judge(gameOf(self.Module), pty, texts, address.slice(address.indexOf('#') + 1)));
});
