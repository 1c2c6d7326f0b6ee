// kelbar.html's download unpacks to the names the files were given, letters beyond ASCII and
// folders included, with Info-ZIP's unzip, 7-Zip and Python's zipfile alike, as plain files the
// owner can read and write; and so it does for an unpacker that reads a name's Unicode path field
// but not the UTF-8 flag (the flag cleared here).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, download, file, marked, scratch } from './steps.mjs';
import { rawZip } from './zips.mjs';


// The files under a folder: relative path -> [bytes, mode].
function tree(root, at = root, out = new Map()) {
  for (const name of readdirSync(at)) {
    const path = join(at, name);
    if (statSync(path).isDirectory()) tree(root, path, out);
    else out.set(relative(root, path), [readFileSync(path), statSync(path).mode]);
  }
  return out;
}

// The archive with the UTF-8 flag (bit 11) cleared in its local headers and central directory.
function withoutFlag(zip) {
  const out = Buffer.from(zip);
  for (const [signature, at] of [[0x04034b50, 6], [0x02014b50, 8]]) {
    for (let x = out.indexOf(Buffer.from(new Uint32Array([signature]).buffer)); x >= 0; x = out.indexOf(Buffer.from(new Uint32Array([signature]).buffer), x + 4)) {
      out.writeUInt16LE(out.readUInt16LE(x + at) & ~0x0800, x + at);
    }
  }
  return out;
}

// Each unpacker as a person runs it, in a UTF-8 locale (their terminal's).
const unpackers = {
  unzip: (zip, to) => ['unzip', ['-q', zip, '-d', to]],
  '7z': (zip, to) => ['7z', ['x', '-bd', '-y', `-o${to}`, zip]],
  python: (zip, to) => ['python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, to]],
};

describe('the download unpacks to the names chosen', () => {
  test('unzip, 7z and Python give every name as chosen, with the converted bytes, as plain files; unzip and 7z without the flag too', async () => {
    const { page, context } = await openPage(browser, server.url);
    const wanted = new Map([['Zürich 1987.wth', marked(1)], ['東京 café.wth', marked(2)], ['plain.wth', marked(3)], ['north/Åre.wth', marked(4)]]);
    await add(page, [...[...wanted].slice(0, 3).map(([name, bytes]) => file(name, bytes)),
      file('stations.zip', rawZip([{ name: Buffer.from('north/Åre.wth'), flags: 0x0800, data: wanted.get('north/Åre.wth') }]))]);
    await convertTo(page, 3);
    const got = await download(page);
    const zip = join(scratch, 'names.zip'), unflagged = join(scratch, 'unflagged.zip');
    writeFileSync(zip, got.bytes);
    writeFileSync(unflagged, withoutFlag(got.bytes));
    for (const [who, command] of [...Object.entries(unpackers), ['unzip without the flag', unpackers.unzip], ['7z without the flag', unpackers['7z']]]) {
      const to = join(scratch, `unpacked-${who.replaceAll(' ', '-')}`);
      mkdirSync(to);
      const [program, args] = command(who.endsWith('flag') ? unflagged : zip, to);
      execFileSync(program, args, { stdio: 'ignore', env: { ...process.env, LC_ALL: 'C.UTF-8' } });
      const files = tree(to);
      assert.deepEqual([...files.keys()].sort(), [...wanted.keys()].sort(), who);
      for (const [name, bytes] of wanted) {
        const [unpacked, mode] = files.get(name);
        assert.ok(unpacked.equals(cli(bytes, 1, 3)), `${who}: ${name}`);
        assert.ok(statSync(join(to, name)).isFile() && (mode & 0o600) === 0o600, `${who}: ${name} is a plain file its owner reads and writes (${mode.toString(8)})`);
      }
    }
    await context.close();
  });
});
