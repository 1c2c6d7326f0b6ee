// kelbar.html and zip archives as people make them, each written byte by byte here: folders kept from
// the archive to the download, paths that unpack to one file, the files macOS and Windows add, one
// path in two archives, a single file from an archive, archives larger than any weather file, cut or
// damaged ones, entries refused (outside the archive, absolute, nested archives), entry names in the
// encodings zip programs write, a large archive read with its progress and a Cancel, and a deflated
// one whose download, once saved, the page lets go of and makes again when asked.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { unzipSync, zipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { rawZip } from './zips.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertButton, convertTo, download, downloadLink, file, marked, row, rows, sample,
  scratch, settled, status, verdictTable } from './steps.mjs';

const zip = (entries) => rawZip(entries.map(([name, data]) => ({ name: Buffer.from(name), data })));
const unzipped = (got) => unzipSync(new Uint8Array(got.bytes));
const names = (page) => rows(page).getByRole('rowheader').locator('.name').allTextContents();

test('"x//a.wth" and "./b.wth" are the files "x/a.wth" and "b.wth": the second of each pair is named, not put in the download over the first', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('paths.zip', zip([['x/a.wth', marked(1)], ['x//a.wth', marked(2)], ['b.wth', marked(3)], ['./b.wth', marked(4)]]))]);
  assert.deepEqual(await names(page), ['x/a.wth', 'x/a.wth', 'b.wth', 'b.wth']);
  assert.equal(await rows(page).nth(1).locator('.meta').textContent(), '149 KB · in paths.zip · stored as x//a.wth');
  await convertTo(page, 3);
  const table = await verdictTable(page);
  assert.deepEqual(table.map(([, badge]) => badge), ['✓Converted', '!Not converted', '✓Converted', '!Not converted']);
  assert.equal(table[1][2], 'Another file in paths.zip would be unpacked to the same name, x/a.wth, and only one of them can go into the download: it holds the first. Unpack paths.zip, rename this file and add it on its own.');
  assert.match(table[3][2], /^Another file in paths\.zip would be unpacked to the same name, b\.wth,/);
  const entries = unzipped(await download(page));
  assert.deepEqual(Object.keys(entries), ['x/a.wth', 'b.wth']);
  assert.ok(Buffer.from(entries['x/a.wth']).equals(cli(marked(1), 1, 3)));
  assert.ok(Buffer.from(entries['b.wth']).equals(cli(marked(3), 1, 3)));
  await context.close();
});

test('the files macOS and Windows add to archives and folders are left out, and the status says how many', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('mac.zip', zip([['Station/a.wth', marked(1)], ['__MACOSX/Station/._a.wth', Buffer.from([0, 5, 22, 7])],
    ['Station/._b.wth', Buffer.from([0, 5, 22, 7])], ['Station/.DS_Store', Buffer.from('Bud1')], ['Thumbs.db', Buffer.alloc(9, 0xd0)],
    ['Station/desktop.ini', Buffer.from('[.ShellClassInfo]\r\n')]]))]);
  assert.deepEqual(await names(page), ['Station/a.wth']);
  assert.equal(await status(page).textContent(),
    '1 file added. 5 files that macOS or Windows made for their own use (such as .DS_Store, ._ files, __MACOSX, Thumbs.db, desktop.ini) were left out.');

  const folder = join(scratch, 'Copied');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'c.wth'), marked(2));
  writeFileSync(join(folder, '.DS_Store'), 'Bud1');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Choose a folder', { exact: true }).click()]);
  await chooser.setFiles(folder);
  await page.waitForFunction(() => document.querySelectorAll('#files-table tbody tr').length === 2);
  await settled(page);
  assert.deepEqual(await names(page), ['Station/a.wth', 'Copied/c.wth']);
  assert.match(await status(page).textContent(), /^1 file added\. 1 file that macOS or Windows made for its own use .* was left out\.$/);
  await context.close();
});

test('one path in two archives: the second archive\'s files go under its name as a folder, and its rows say so', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('one.zip', zip([['Station/x.wth', marked(1)]])), file('two.zip', zip([['Station/x.wth', marked(2)], ['Station/y.wth', marked(3)]]))]);
  await convertTo(page, 3);
  const table = await verdictTable(page);
  assert.deepEqual(table.map(([, badge]) => badge), ['✓Converted', '✓Converted', '✓Converted']);
  assert.equal(table[0][2], 'Converted as Station/x.wth · checked: layout 3, all 24 records complete.');
  for (const [n, name] of [[1, 'x'], [2, 'y']]) {
    assert.equal(table[n][2], `Converted as two/Station/${name}.wth · checked: layout 3, all 24 records complete. Its archive's files go under two/, since one.zip holds Station/x.wth too.`);
  }
  const entries = unzipped(await download(page));
  assert.deepEqual(Object.keys(entries), ['Station/x.wth', 'two/Station/x.wth', 'two/Station/y.wth']);
  [1, 2, 3].forEach((n, k) => assert.ok(Buffer.from(Object.values(entries)[k]).equals(cli(marked(n), 1, 3)), `entry ${k}`));

  // A third archive added later with the same path: it goes under its own name, what is done stays.
  await add(page, [file('three.zip', zip([['Station/x.wth', marked(4)]]))]);
  await convertButton(page).click();
  await settled(page);
  assert.deepEqual(Object.keys(unzipped(await download(page))), ['Station/x.wth', 'two/Station/x.wth', 'two/Station/y.wth', 'three/Station/x.wth']);
  await context.close();
});

test('a cut archive is named damaged, with the files before the cut listed and converted', async () => {
  const { page, context } = await openPage(browser, server.url);
  const whole = zip([['a.wth', marked(1)], ['b.wth', marked(2)], ['c.wth', marked(3)]]);
  await add(page, [file('cut.zip', whole.subarray(0, 2 * (30 + 5 + marked(1).length) + 50000))]);
  assert.deepEqual(await verdictTable(page), [
    ['cut.zip', '!Damaged archive', 'This zip archive is damaged or cut short. The 2 files before the damage could be read and are listed here; what came after is lost. Copy the archive again from its source to have the rest.'],
    ['a.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ['b.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
  ]);
  assert.equal(await page.locator('#tally').textContent(), '3 files: 2 ready · 1 damaged archive');
  await convertTo(page, 2);
  const entries = unzipped(await download(page));
  assert.deepEqual(Object.keys(entries), ['a.wth', 'b.wth']);
  assert.ok(Buffer.from(entries['b.wth']).equals(cli(marked(2), 1, 2)));
  await context.close();
});

test('reading a large archive shows how far it is, in megabytes, and Cancel leaves nothing of it', async () => {
  const { page, context } = await openPage(browser, server.url, {}, () => {
    // Each worker reads its first few megabytes of an archive, then waits for the word "release".
    const Real = window.Worker;
    window.heldWorkers = [];
    window.Worker = class extends Real {
      constructor(url, options) {
        const hold = `{ const read = Blob.prototype.arrayBuffer; let calls = 0, release; const held = new Promise((r) => (release = r));
          Blob.prototype.arrayBuffer = function () { return this.size > 1e6 && ++calls > 1 ? held.then(() => read.call(this)) : read.call(this); };
          addEventListener('message', (e) => { if (e.data === 'release') { release(); e.stopImmediatePropagation(); } }); }\n`;
        super(URL.createObjectURL(new Blob([hold, document.getElementById('worker-source').textContent], { type: 'text/javascript' })), options);
        window.heldWorkers.push(this);
      }
    };
  });
  const path = join(scratch, 'large.zip');
  writeFileSync(path, zip(Array.from({ length: 240 }, (_, n) => [`s${n}.wth`, marked(n)])));
  await page.getByLabel('Choose weather files').setInputFiles(path);
  const bar = page.getByRole('progressbar', { name: 'Reading files' });
  await bar.waitFor();
  const said = await bar.getAttribute('aria-valuetext');
  assert.match(said, /^Reading \d+(\.\d)? MB of 36 MB$/);
  assert.ok(Number(said.split(' ')[1]) > 0, said);
  assert.equal(await page.locator('#progress-text').textContent(), said);
  await page.getByRole('button', { name: 'Cancel' }).click();
  assert.equal(await status(page).textContent(), 'Reading cancelled: nothing was added.');
  assert.equal(await bar.isVisible(), false);
  await page.evaluate(() => window.heldWorkers.forEach((worker) => worker.postMessage('release')));
  // The cancelled reading's results, held till the release, reach the page before this file's and
  // are dropped.
  await add(page, [file('after.wth', marked(1))]);
  assert.deepEqual(await names(page), ['after.wth']);
  await context.close();
});

test('a deflated archive converts to the command line\'s bytes; once saved, its download is let go of, and Download makes the same files again', async () => {
  const { page, context } = await openPage(browser, server.url, {}, () => {
    // The page's own rules allow it no fetch, even of its own object URLs: their revoking is recorded.
    window.revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => (window.revoked.push(url), revoke(url));
  });
  await add(page, [file('packed.zip', zipSync({ 'Station/a.wth': [marked(1), { level: 1 }], 'Station/b.wth': [marked(2), { level: 9 }] }))]);
  await convertTo(page, 3);
  const url = await downloadLink(page).getAttribute('href');
  assert.match(url, /^blob:/);
  const first = unzipped(await download(page));
  assert.deepEqual(Object.keys(first), ['Station/a.wth', 'Station/b.wth']);
  for (const [name, n] of [['Station/a.wth', 1], ['Station/b.wth', 2]]) assert.ok(Buffer.from(first[name]).equals(cli(marked(n), 1, 3)), name);
  // The object URL is revoked and the outputs' Blobs dropped; the link stays, by its name.
  await page.waitForFunction((old) => document.getElementById('download').getAttribute('href') !== old, url, { timeout: 10000 });
  assert.deepEqual(await page.evaluate(() => window.revoked), [url]);
  assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout3\.zip \(\d+ KB\)$/);
  const again = unzipped(await download(page));
  assert.equal(await status(page).textContent(), 'The download is made again: 2 files.');
  assert.deepEqual(Object.keys(again), Object.keys(first));
  for (const name of Object.keys(first)) assert.ok(Buffer.from(again[name]).equals(first[name]), name);
  await context.close();
});

// A worker reads neighbouring entries of one archive in one piece; entries of two archives are
// never read as one, even where the second's bytes lie just past the first's, and neither are
// entries listed in another order than their bytes.
test('files of several archives converted side by side are each read from their own archive and place', async () => {
  const { page, context } = await openPage(browser, server.url);
  const notes = Buffer.from('hello\n'.repeat(25000));
  const reversed = rawZip([['c.wth', marked(3)], ['d.wth', marked(4)]].map(([name, data]) => ({ name: Buffer.from(name), data })), [1, 0]);
  await add(page, [file('one.zip', zip([['a.wth', marked(1)]])), file('two.zip', zip([['notes.txt', notes], ['b.wth', marked(2)]])),
    file('three.zip', reversed)]);
  await convertTo(page, 3);
  const entries = unzipped(await download(page));
  assert.deepEqual(Object.keys(entries), ['a.wth', 'b.wth', 'd.wth', 'c.wth']);
  for (const [name, n] of [['a.wth', 1], ['b.wth', 2], ['c.wth', 3], ['d.wth', 4]]) assert.ok(Buffer.from(entries[name]).equals(cli(marked(n), 1, 3)), name);
  await context.close();
});

test('a zip of weather files in two folders gives a row per file and an output zip with the same folders', async () => {
  const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
  const archive = zipSync({ 'north/a.wth': marked(1), 'north/b.wth': marked(2), 'south/c.WTH': marked(3), 'south/': new Uint8Array() });
  await add(page, [file('stations.zip', archive)]);
  assert.deepEqual(await rows(page).getByRole('rowheader').locator('.name').allTextContents(), ['north/a.wth', 'north/b.wth', 'south/c.WTH']);
  assert.match(await rows(page).first().locator('.meta').textContent(), /in stations\.zip/);
  await convertTo(page, 4);
  const got = await download(page);
  assert.equal(got.name, 'kelbar-layout4.zip');
  const entries = unzipSync(new Uint8Array(got.bytes));
  assert.deepEqual(Object.keys(entries), ['north/a.wth', 'north/b.wth', 'south/c.WTH']);
  [1, 2, 3].forEach((n, k) => assert.ok(Buffer.from(Object.values(entries)[k]).equals(cli(marked(n), 1, 4)), `entry ${k}`));
  await context.close();
});

test('an archive larger than any weather file is opened, and a damaged one is named', async () => {
  const { page, context } = await openPage(browser, server.url);
  const entries = Object.fromEntries(Array.from({ length: 120 }, (_, n) => [`w${n}.wth`, [marked(n), { level: 0 }]]));
  const path = join(scratch, 'many.zip');
  writeFileSync(path, zipSync(entries));
  await page.getByLabel('Choose weather files').setInputFiles([path]);
  await settled(page);
  await add(page, [file('broken.zip', zipSync({ 'a.wth': sample }).subarray(0, 5000))]);
  assert.equal(await page.locator('#tally').textContent(), '121 files: 120 ready · 1 damaged archive');
  assert.equal(await row(page, 'broken.zip').locator('.verdict p').textContent(),
    'This zip archive is damaged or cut short, and none of its files could be read. Copy it again from its source.');
  await context.close();
});

test('a deflated entry whose bytes are damaged, cut short, or unpack to another size or check than the archive says is named damaged; the rest convert', async () => {
  const { page, context } = await openPage(browser, server.url);
  const deflated = (name, data, damage = {}) => ({ name: Buffer.from(name), data, method: 8, packed: zlib.deflateRawSync(data), ...damage });
  const packed = zlib.deflateRawSync(marked(2));
  const changed = Buffer.from(packed);
  changed[100] ^= 0x5a;
  await add(page, [file('hurt.zip', rawZip([
    deflated('ok.wth', marked(1)),
    deflated('changed.wth', marked(2), { packed: changed }),
    deflated('cut.wth', marked(2), { packed: packed.subarray(0, packed.length - 40) }),
    deflated('longer.wth', marked(2), { size: marked(2).length - 1 }),
    deflated('shorter.wth', marked(2), { size: marked(2).length + 1 }),
    deflated('check.wth', marked(2), { crc: 12345 }),
    deflated('trailing.wth', marked(2), { packed: Buffer.concat([packed, Buffer.from([0])]) }),
  ]))]);
  const damaged = (name) => [name, '×Not taken out', `"${name}" is damaged inside the archive: its bytes do not match the archive's checksum. Copy the archive again from its source.`];
  assert.deepEqual(await verdictTable(page), [['ok.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ...['changed.wth', 'cut.wth', 'longer.wth', 'shorter.wth', 'check.wth', 'trailing.wth'].map(damaged)]);
  await convertTo(page, 3);
  const got = unzipped(await download(page));
  assert.deepEqual(Object.keys(got), ['ok.wth']);
  assert.ok(Buffer.from(got['ok.wth']).equals(cli(marked(1), 1, 3)));
  await context.close();
});

test('an entry that leaves the archive, an absolute path and a zip inside the zip are refused and never written', async () => {
  const { page, context } = await openPage(browser, server.url);
  const inner = zipSync({ 'x.wth': sample });
  const archive = zipSync({ '../evil.wth': sample, '/etc/abs.wth': sample, 'ok.wth': sample, 'inner.zip': inner, 'disguised.wth': inner });
  await add(page, [file('mixed.zip', archive)]);
  assert.deepEqual(await verdictTable(page), [
    ['../evil.wth', '×Not taken out', '"../evil.wth" points outside the archive\'s folder; it is not opened.'],
    ['/etc/abs.wth', '×Not taken out', '"/etc/abs.wth" is an absolute path, which could be written anywhere; it is not opened.'],
    ['ok.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ['mixed.zip', '×Left out', '2 files in mixed.zip are archives inside the archive: unpack them first and choose them on their own.'],
  ]);
  assert.equal(await row(page, '../evil.wth').locator('.meta').textContent(), 'in mixed.zip');
  await convertTo(page, 3);
  const got = await download(page);
  assert.equal(got.name, 'kelbar-layout3.zip', 'the one file that could be converted, as the archive it came in');
  assert.deepEqual(Object.keys(unzipSync(new Uint8Array(got.bytes))), ['ok.wth']);
  assert.ok(Buffer.from(unzipSync(new Uint8Array(got.bytes))['ok.wth']).equals(cli(sample, 1, 3)));
  assert.equal(await status(page).textContent(), '1 converted · 2 not taken out · 2 left out');
  await context.close();
});

test('entry names read as flagged UTF-8, Info-ZIP\'s unflagged UTF-8 and Windows\' code page 437; a control character refused; the output flagged UTF-8', async () => {
  const { page, context } = await openPage(browser, server.url);
  const munchen = Buffer.from([0x4d, 0x81, 0x6e, 0x63, 0x68, 0x65, 0x6e, 0x2f, 0x53, 0x9a, 0x44, 0x2e, 0x57, 0x54, 0x48]);  // München/SÜD.WTH
  await add(page, [
    file('flagged.zip', rawZip([{ name: Buffer.from('Grüße/été.wth'), flags: 0x0800, data: marked(1) }])),
    file('infozip.zip', rawZip([{ name: Buffer.from('Zürich/Oerlikon.wth'), data: marked(2) }])),
    file('windows.zip', rawZip([{ name: munchen, data: marked(3) }, { name: Buffer.from('bell\x07.wth'), data: marked(4) }])),
    file('tab\there.wth', marked(5)),
  ]);
  assert.deepEqual(await verdictTable(page), [
    ['Grüße/été.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ['Zürich/Oerlikon.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ['München/SÜD.WTH', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ['bell\\x07.wth', '×Not taken out', '"bell\\x07.wth" has a control character in its name, which no output may carry; it is not opened.'],
    ['tab\\x09here.wth', '×Not opened', '"tab\\x09here.wth" has a control character in its name, which no output may carry; it is not opened.'],
  ]);
  await convertTo(page, 4);
  const got = await download(page);
  const names = Object.keys(unzipSync(new Uint8Array(got.bytes)));
  assert.deepEqual(names, ['Grüße/été.wth', 'Zürich/Oerlikon.wth', 'München/SÜD.WTH']);
  // Every central directory record has the UTF-8 flag.
  const flags = [];
  for (let at = got.bytes.indexOf(Buffer.from([0x50, 0x4b, 1, 2])); at >= 0; at = got.bytes.indexOf(Buffer.from([0x50, 0x4b, 1, 2]), at + 4)) flags.push(got.bytes.readUInt16LE(at + 8) & 0x0800);
  assert.deepEqual(flags, [0x0800, 0x0800, 0x0800]);
  await context.close();
});
