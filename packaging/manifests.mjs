// The Windows package managers' manifests for the Windows download: made
// from the zip itself, and checked against the managers' own schemas and
// against the zip (its SHA-256, the paths inside it).
//
//   node packaging/manifests.mjs make <release folder> [downloads] [homepage]
//   node packaging/manifests.mjs check <release folder>
//
// `downloads` is the address of a version's folder of downloads, with
// {version} where the version goes (https://example.org/vortanox/releases/
// {version} until the project has a host); `homepage` the project's page.
// `make` writes, under <release folder>/manifests/, winget's three files as
// its repository lays them out and Scoop's one; `check` says what is wrong
// with them and exits 1, or says they are right.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import Ajv from 'ajv';
import addFormats from 'ajv-formats';
import YAML from 'yaml';

const here = dirname(fileURLToPath(import.meta.url));
const identifier = 'Tazzle.Vortanox';
const wingetSchema = '1.12.0';
const zipPattern = /^vortanox-(\d+(?:\.\d+)*)-win64\.zip$/;

export const defaultDownloads = 'https://example.org/vortanox/releases/{version}';
export const defaultHomepage = 'https://example.org/vortanox';

// Where each manifest goes under the release folder.
export function manifestPaths(release, version) {
  const winget = join(release, 'manifests', 'winget', 'manifests', 't', 'Tazzle', 'Vortanox', version);
  return {
    version: join(winget, `${identifier}.yaml`),
    installer: join(winget, `${identifier}.installer.yaml`),
    defaultLocale: join(winget, `${identifier}.locale.en-US.yaml`),
    scoop: join(release, 'manifests', 'scoop', 'vortanox.json'),
  };
}

// The release's Windows download: its path, name and version.
export function windowsDownload(release) {
  const names = readdirSync(release).filter((name) => zipPattern.test(name));
  if (names.length !== 1) throw new Error(`${release} holds ${names.length} Windows downloads, not one`);
  return { zip: join(release, names[0]), name: names[0], version: zipPattern.exec(names[0])[1] };
}

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

// The manifests' contents, as objects.
export function manifestsFor({ version, name, hash, downloads = defaultDownloads,
  homepage = defaultHomepage, releaseDate }) {
  const folder = name.replace(/\.zip$/, '');
  const url = `${downloads.replaceAll('{version}', version)}/${name}`;
  const common = { PackageIdentifier: identifier, PackageVersion: version };
  const description = 'A single-player, turn-based battle in the text console: pick a weapon '
    + 'and an opponent, then trade blows, one action a side a turn, until one side falls. '
    + 'Nothing is random: the same keys always give the same game.';
  return {
    version: { ...common, DefaultLocale: 'en-US', ManifestType: 'version',
      ManifestVersion: wingetSchema },
    installer: {
      ...common,
      InstallerType: 'zip',
      NestedInstallerType: 'portable',
      NestedInstallerFiles: [{ RelativeFilePath: `${folder}\\vortanox.exe`,
        PortableCommandAlias: 'vortanox' }],
      ReleaseDate: releaseDate,
      Installers: [{ Architecture: 'x64', InstallerUrl: url,
        InstallerSha256: hash.toUpperCase() }],
      ManifestType: 'installer',
      ManifestVersion: wingetSchema,
    },
    defaultLocale: {
      ...common,
      PackageLocale: 'en-US',
      Publisher: 'Tazzle',
      PublisherUrl: homepage,
      PackageName: "Tazzle's Vortanox",
      PackageUrl: homepage,
      License: 'MIT',
      ShortDescription: 'A turn-based battle game in the text console',
      Description: description,
      Moniker: 'vortanox',
      Tags: ['console', 'game', 'turn-based'],
      ManifestType: 'defaultLocale',
      ManifestVersion: wingetSchema,
    },
    scoop: {
      version,
      description: 'A turn-based battle game in the text console',
      homepage,
      license: 'MIT',
      architecture: { '64bit': { url, hash, extract_dir: folder } },
      bin: 'vortanox.exe',
      checkver: { url: `${downloads.split('{version}')[0]}`,
        regex: 'vortanox-([\\d.]+)-win64\\.zip' },
      autoupdate: { architecture: { '64bit': {
        url: `${downloads.replaceAll('{version}', '$version')}/vortanox-$version-win64.zip`,
        extract_dir: 'vortanox-$version-win64' } } },
    },
  };
}

const wingetHeader = (kind) => '# yaml-language-server: $schema=https://aka.ms/winget-manifest.'
  + `${kind}.${wingetSchema}.schema.json\n`;

export function make(release, downloads, homepage) {
  const { zip, name, version } = windowsDownload(release);
  const epoch = Number(process.env.SOURCE_DATE_EPOCH ?? 0);
  const releaseDate = new Date(epoch * 1000).toISOString().slice(0, 10);
  const made = manifestsFor({ version, name, hash: sha256(zip), downloads, homepage, releaseDate });
  const paths = manifestPaths(release, version);
  for (const kind of ['version', 'installer', 'defaultLocale']) {
    mkdirSync(dirname(paths[kind]), { recursive: true });
    writeFileSync(paths[kind], wingetHeader(kind) + YAML.stringify(made[kind], { lineWidth: 0 }));
  }
  mkdirSync(dirname(paths.scoop), { recursive: true });
  writeFileSync(paths.scoop, `${JSON.stringify(made.scoop, null, 4)}\n`);
  return paths;
}

function validator() {
  const ajv = new Ajv({ strict: false, allErrors: true });
  addFormats(ajv);
  ajv.addFormat('long', { type: 'number', validate: Number.isSafeInteger });  // winget's own
  const schema = (path) => ajv.compile(JSON.parse(readFileSync(join(here, 'schemas', path), 'utf8')));
  return {
    version: schema(`winget-${wingetSchema}/manifest.version.${wingetSchema}.json`),
    installer: schema(`winget-${wingetSchema}/manifest.installer.${wingetSchema}.json`),
    defaultLocale: schema(`winget-${wingetSchema}/manifest.defaultLocale.${wingetSchema}.json`),
    scoop: schema('scoop/schema.json'),
  };
}

// Every fault of the release's manifests, as sentences; none when they are right.
export function check(release) {
  const faults = [];
  const { zip, name, version } = windowsDownload(release);
  const hash = sha256(zip);
  const inZip = new Set(execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).split('\n'));
  const paths = manifestPaths(release, version);
  const schemas = validator();
  const read = {};
  for (const [kind, path] of Object.entries(paths)) {
    let text;
    try {
      text = readFileSync(path, 'utf8');
    } catch {
      faults.push(`${path} is missing`);
      continue;
    }
    read[kind] = kind === 'scoop' ? JSON.parse(text) : YAML.parse(text);
    if (!schemas[kind](read[kind])) {
      for (const error of schemas[kind].errors) {
        faults.push(`${basename(path)}: ${error.instancePath || '/'} ${error.message}`
          + (error.params?.missingProperty ? ` (${error.params.missingProperty})` : ''));
      }
    }
  }
  const { installer, scoop } = read;
  for (const kind of ['version', 'installer', 'defaultLocale']) {
    const manifest = read[kind];
    if (manifest && (manifest.PackageIdentifier !== identifier || manifest.PackageVersion !== version)) {
      faults.push(`${basename(paths[kind])} is not for ${identifier} ${version}`);
    }
  }
  if (installer) {
    for (const each of installer.Installers ?? []) {
      if (String(each.InstallerSha256).toLowerCase() !== hash) {
        faults.push(`the winget installer's SHA-256 is ${each.InstallerSha256}, the zip's ${hash}`);
      }
      if (!String(each.InstallerUrl).endsWith(`/${name}`)) {
        faults.push(`the winget installer's address does not end in ${name}`);
      }
    }
    for (const file of installer.NestedInstallerFiles ?? []) {
      if (!inZip.has(String(file.RelativeFilePath).replaceAll('\\', '/'))) {
        faults.push(`the zip holds no ${file.RelativeFilePath}`);
      }
    }
  }
  if (scoop) {
    const x64 = scoop.architecture?.['64bit'] ?? {};
    if (scoop.version !== version) faults.push(`Scoop's version is ${scoop.version}, not ${version}`);
    if (String(x64.hash).toLowerCase() !== hash) {
      faults.push(`Scoop's hash is ${x64.hash}, the zip's ${hash}`);
    }
    if (!String(x64.url).endsWith(`/${name}`)) faults.push(`Scoop's address does not end in ${name}`);
    if (!inZip.has(`${x64.extract_dir}/${scoop.bin}`)) {
      faults.push(`the zip holds no ${x64.extract_dir}/${scoop.bin}`);
    }
    const next = scoop.autoupdate?.architecture?.['64bit'] ?? {};
    if (String(next.url).replaceAll('$version', version) !== x64.url
        || String(next.extract_dir).replaceAll('$version', version) !== x64.extract_dir) {
      faults.push("Scoop's autoupdate does not give this version's address and folder");
    }
  }
  return faults;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [what, release, ...rest] = process.argv.slice(2);
  if (what === 'make' && release) {
    for (const path of Object.values(make(release, ...rest))) console.log(path);
  } else if (what === 'check' && release) {
    const faults = check(release);
    for (const fault of faults) console.log(`manifest fault: ${fault}`);
    if (faults.length > 0) process.exit(1);
    console.log('the winget and Scoop manifests pass their schemas and match the zip');
  } else {
    console.error('usage: manifests.mjs make <release folder> [downloads] [homepage]'
      + ' | check <release folder>');
    process.exit(2);
  }
}
