// The page's own pure parts, loaded under Node.js as the page bundles them,
// in one scope: the key rule of web/host-contract.js, web/key-policy.js and
// web/link-format.js. Gives each name asked for, by name.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

export function pageParts(webFolder, names) {
  const scope = vm.createContext({ TextEncoder, TextDecoder, Module: {} });
  for (const file of ['host-contract.js', 'key-policy.js', 'link-format.js']) {
    vm.runInContext(readFileSync(`${webFolder}/${file}`, 'utf8'), scope, { filename: file });
  }
  return vm.runInContext(`({ ${names.join(', ')} })`, scope);
}
