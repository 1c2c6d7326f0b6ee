// kelbar.html's one verdict per file, in plain words with the next step: weather files whole, cut or
// with bytes after their records, the kinds of file people choose by mistake, files too large, and
// files the browser cannot read when chosen or at Convert.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, cut13, download, file, marked, row, rows, sample, scratch, settled, status,
  verdictTable } from './steps.mjs';

describe('one verdict per file, in plain words', () => {
  test('each kind of file gets its badge, its sentence with the next step, and its header when record 1 is whole', async () => {
    const { page, context } = await openPage(browser, server.url);
    const large = join(scratch, 'large.wth');
    writeFileSync(large, Buffer.alloc((16 << 20) + 1, 0x40));
    const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
    await add(page, [
      file('sample1.wth', sample), file('cut.wth', cut13), file('tail.wth', Buffer.concat([sample, Buffer.alloc(100, 7)])),
      file('more.wth', Buffer.concat([sample, sample.subarray(0, 5000)])),
      file('notes.txt', 'Station EUGENE OREGON\r\nYear 1987\r\n'), file('map.png', png), file('photo.jpg', [0xff, 0xd8, 0xff, 0xe0, 1, 2]),
      file('manual.pdf', '%PDF-1.4\n%'), file('weather.wth.gz', gzipSync(sample)), file('empty.wth', []), file('three.wth', 'abc'),
      file('odd.wth', [1, 2, 3, 4, 5, 6, 7, 8]),
    ]);
    await page.getByLabel('Choose weather files').setInputFiles([large]);
    await settled(page);
    assert.deepEqual(await verdictTable(page), [
      ['sample1.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.'],
      ['cut.wth', '!Damaged', 'It starts as layout 1 (Liant/RM), but record 13 is cut short: the file was truncated, for example by an interrupted copy. Copy it again from its source.'],
      ['tail.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert. After the 24th record come 100 bytes that are no record; a conversion leaves them out.'],
      ['more.wth', '✓Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert. After the 24th record come 5,000 bytes: a further record, cut short, which a conversion leaves out.'],
      ['notes.txt', '×Not a weather file', 'This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads.'],
      ['map.png', '×Not a weather file', 'This is a PNG image, not a weather file. Choose the .wth file that QEB-2 reads.'],
      ['photo.jpg', '×Not a weather file', 'This is a JPEG image, not a weather file. Choose the .wth file that QEB-2 reads.'],
      ['manual.pdf', '×Not a weather file', 'This is a PDF document, not a weather file. Choose the .wth file that QEB-2 reads.'],
      ['weather.wth.gz', '×Not a weather file', 'This is a gzip archive. Unpack it first, then choose the weather file inside.'],
      ['empty.wth', '×Not a weather file', 'The file is empty. Choose the weather file itself; a QEB-2 weather file is about 150 KB.'],
      ['three.wth', '×Not a weather file', 'This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads.'],
      ['odd.wth', '×Not a weather file', 'Its first bytes (01 02 03 04) match none of the four layouts: it is not a QEB-2 weather file, or its start is damaged. Choose the weather file itself.'],
      ['large.wth', '×Too large', 'At 17 MB it is far larger than a weather file (about 150 KB), so it was not read. Choose the weather file itself.'],
    ]);
    // The icon is beside the words, not instead of them, and is not read out.
    assert.equal(await rows(page).first().locator('.badge .icon').getAttribute('aria-hidden'), 'true');
    const header = (name) => row(page, name).locator('td[data-label]').allTextContents();
    const eugene = ['EUGENE OREGON 1987', '1987', '44.12°', '123.22°', '8', '60-bit, Solar Data on File'];
    assert.deepEqual(await header('sample1.wth'), eugene);
    assert.deepEqual(await header('cut.wth'), eugene, 'record 1 is whole, so its header shows');
    assert.deepEqual(await header('notes.txt'), ['', '', '', '', '', '']);

    // The conversion's message names the same record and cause as the row, and what kelbar
    // printed is one click away.
    await convertTo(page, 3);
    const cut = row(page, 'cut.wth');
    assert.match(await cut.locator('.verdict p').textContent(), /record 13 is cut short/);
    await cut.getByRole('button', { name: /^Details of .*: what kelbar printed$/ }).click();
    assert.match(await cut.locator('pre').textContent(), /Error in record 13: Incorrect record length for file type Liant\/RM \nStop - Program terminated\.\n/);
    assert.equal(await row(page, 'tail.wth').locator('.verdict p').textContent(),
      'Converted as tail.wth · checked: layout 3, all 24 records complete. 100 bytes after the 24th record were left out.');
    await context.close();
  });

  test('a file the browser cannot read, when chosen or at Convert, is named and holds up nothing', async () => {
    const { page, context, messages } = await openPage(browser, server.url);
    // As a file moved or deleted after it was chosen, or a dropped folder: its read fails.
    await page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      window.failing = new Set(['gone.wth']);
      Blob.prototype.arrayBuffer = function () {
        return window.failing.has(this.name) ? Promise.reject(new DOMException('not found', 'NotFoundError')) : read.call(this);
      };
    });
    await add(page, [file('gone.wth', sample), file('later.wth', marked(1)), file('kept.wth', marked(2))]);
    assert.equal(await page.locator('#tally').textContent(), '3 files: 2 ready · 1 unreadable');
    assert.match(await row(page, 'gone.wth').locator('.verdict').textContent(), /^!UnreadableThe browser could not read it: .* Choose the file itself again\.$/);
    await page.evaluate(() => window.failing.add('later.wth'));
    await convertTo(page, 3);
    assert.equal(await status(page).textContent(), '1 converted · 1 not converted · 1 unreadable');
    assert.match(await row(page, 'later.wth').locator('.verdict p').textContent(), /^The browser could not read it:/);
    const got = await download(page);
    assert.equal(got.name, 'kept.wth');
    assert.ok(got.bytes.equals(cli(marked(2), 1, 3)));
    assert.deepEqual(messages, []);
    await context.close();
  });
});
