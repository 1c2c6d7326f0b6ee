// An archive's entries that are no weather files, or that the page cannot take out of it (encrypted,
// compressed in a way it cannot unpack, archives inside it, far too large), are one row per kind
// and archive, saying how many, why and what to do, with their names behind a button; the weather
// files beside them are listed and converted as ever. An archive read by several workers at once
// still gives one row per kind, its names in the archive's order.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { unzipSync, zipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { rawZip } from './zips.mjs';
import { add, cli, convertTo, download, file, marked, rows, sample, status, verdictTable } from './steps.mjs';


const entry = (name, data, more = {}) => ({ name: Buffer.from(name), data, ...more });
const notes = Array.from({ length: 300 }, (_, k) => `notes/n${String(k).padStart(3, '0')}.txt`);

describe('entries left out of an archive, summed up', () => {
  test('one row per kind of entry left out, the names behind a button; the weather files convert', async () => {
    const { page, context, messages } = await openPage(browser, server.url);
    const library = rawZip([
      entry('a.wth', marked(1)),
      ...notes.slice(0, 150).map((name, k) => entry(name, Buffer.from(`note ${k}\r\n`))),
      entry('map.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13])),
      entry('old/b.wth', Buffer.from('BZh91AY&SY'), { method: 12, size: sample.length }),
      entry('old/c.wth', Buffer.from('BZh91AY&SY'), { method: 12, size: sample.length }),
      entry('inner.zip', zipSync({ 'x.wth': sample })),
      entry('disguised.wth', zipSync({ 'y.wth': sample })),
      entry('huge.wth', Buffer.from('x'), { size: 200 << 20 }),
      ...notes.slice(150).map((name, k) => entry(name, Buffer.from(`note ${150 + k}\r\n`))),
      entry('z.wth', marked(2)),
    ]);
    await add(page, [file('library.zip', library)]);
    assert.deepEqual(await verdictTable(page), [
      ['a.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
      ['library.zip', '×Left out', '301 files in library.zip are not weather files: left out.'],
      ['library.zip', '×Left out', '2 files in library.zip are compressed with BZip2, which this page cannot unpack: unpack the archive with 7-Zip or the system\'s unpacker first, then choose them.'],
      ['library.zip', '×Left out', '2 files in library.zip are archives inside the archive: unpack them first and choose them on their own.'],
      ['library.zip', '×Left out', '1 file in library.zip is far larger than a weather file: left out, not taken out of the archive.'],
      ['z.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ]);
    assert.equal(await page.locator('#tally').textContent(), '308 files: 2 ready · 306 left out');
    assert.equal(await status(page).textContent(), '2 files added. 306 files in the archives were left out: the list says why.');

    const list = page.getByRole('button', { name: 'Show the 301 files left out of library.zip' });
    assert.equal(await list.textContent(), 'Show the 301 files');
    await list.click();
    assert.equal(await list.getAttribute('aria-expanded'), 'true');
    const shown = (await rows(page).nth(1).locator('pre').textContent()).split('\n');
    assert.deepEqual(shown, [...notes.slice(0, 150), 'map.png', ...notes.slice(150)], 'every name, in the archive\'s order');
    await page.getByRole('button', { name: 'Show the 2 files left out of library.zip' }).first().click();
    assert.equal(await rows(page).nth(2).locator('pre').textContent(), 'old/b.wth\nold/c.wth');

    await convertTo(page, 3);
    const got = await download(page);
    const entries = unzipSync(new Uint8Array(got.bytes));
    assert.deepEqual(Object.keys(entries), ['a.wth', 'z.wth']);
    assert.ok(Buffer.from(entries['a.wth']).equals(cli(marked(1), 1, 3)));
    assert.ok(Buffer.from(entries['z.wth']).equals(cli(marked(2), 1, 3)));
    assert.deepEqual(messages, []);
    await context.close();
  });

  test('an encrypted archive is one row, and that row can be removed', async () => {
    const { page, context } = await openPage(browser, server.url);
    const secret = rawZip(Array.from({ length: 19 }, (_, k) => entry(`s${k}.wth`, marked(k), { flags: 1 })));
    await add(page, [file('secret.zip', secret), file('sample1.wth', sample)]);
    assert.deepEqual(await verdictTable(page), [
      ['secret.zip', '×Left out', '19 files in secret.zip are encrypted: unpack the archive with its password first, then choose them.'],
      ['sample1.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
    ]);
    // The list's CSV has the row as the list shows it.
    const [report] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save the list as CSV' }).click()]);
    assert.equal(readFileSync(await report.path(), 'utf8').split('\r\n')[1],
      'secret.zip,,Left out,"19 files in secret.zip are encrypted: unpack the archive with its password first, then choose them.",,,,,,,');
    await page.getByRole('button', { name: 'Remove the row of the files left out of secret.zip' }).click();
    assert.equal(await page.locator('#tally').textContent(), '1 file: 1 ready');
    await context.close();
  });
});
