// kelbar.html in Debian's Chromium, through roles and accessible names: an editable list, one plain
// verdict per file, the action beside its result, zip archives in and out, outputs checked before
// they are offered, and a page that looks right and works by keyboard, in light and dark, from
// file:// and over HTTP, with no request leaving it. Every download is compared with the bytes the
// command-line kelbar writes. KELBAR_BINARY is the command-line kelbar, KELBAR_SAMPLE the sample.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync, zipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { rawZip } from './zips.mjs';
import { add, browserAndServer, cli, convertButton, convertTo, cut13, download, downloadLink, file, kelbar,
  layoutChoice, marked, row, rows, sample, scratch, settled, status, verdictTable } from './steps.mjs';

const axeSource = readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
const shots = dirname(pagePath);

// Only the page itself, and the blob URLs it makes of its own bytes.
const strayRequests = (requests, pageUrl) => requests.filter((url) => url !== pageUrl && !url.startsWith('blob:'));

let browser, server;
browserAndServer((b, s) => {
  browser = b;
  server = s;
});

describe('1. a batch you can edit', () => {
  test('files add up, an exact duplicate is turned away, Remove and Clear all empty the list', async () => {
    const { page, context } = await openPage(browser, server.url);
    const s = [1, 2, 3, 4].map((n) => file(`s${n}.wth`, marked(n)));
    await add(page, [s[0]]);
    await convertTo(page, 3);
    await add(page, s);
    assert.equal(await rows(page).count(), 4);
    assert.equal(await status(page).textContent(), '3 files added. s1.wth is already in the list and was not added again. Convert does what is new; what is done stays in the download.');
    assert.equal(await page.locator('#tally').textContent(), '4 files: 1 converted · 3 ready');
    await add(page, [s[0]]);  // the same single file again
    assert.equal(await rows(page).count(), 4);
    assert.match(await status(page).textContent(), /s1\.wth is already in the list/);
    await add(page, [file('s1.wth', marked(9))]);  // the same name, other bytes: a file of its own
    assert.equal(await rows(page).count(), 5);

    await page.getByRole('button', { name: 'Remove s2.wth' }).click();
    await settled(page);
    assert.equal(await rows(page).count(), 4);
    assert.deepEqual(await rows(page).getByRole('rowheader').locator('.name').allTextContents(), ['s1.wth', 's3.wth', 's4.wth', 's1.wth']);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Remove s3.wth', 'focus stays in the list');
    await page.getByRole('button', { name: 'Remove s1.wth' }).last().click();
    await settled(page);
    assert.equal(await rows(page).count(), 3);
    assert.equal(await page.locator('#tally').textContent(), '3 files: 1 converted · 2 ready');
    page.once('dialog', (dialog) => dialog.accept());  // the download was not saved: Clear all asks first
    await page.getByRole('button', { name: 'Clear all' }).click();
    await settled(page);
    assert.equal(await rows(page).count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Clear all' }).count(), 0, 'hidden with nothing to clear');
    await context.close();
  });

  test('Clear all while files are still being read leaves the list empty', async () => {
    const { page, context } = await openPage(browser, server.url);
    // The last file's read is held until the list has been cleared.
    await page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      window.release = null;
      const held = new Promise((resolve) => (window.release = resolve));
      Blob.prototype.arrayBuffer = function () {
        return this.name === 'late.wth' ? held.then(() => read.call(this)) : read.call(this);
      };
    });
    const many = Array.from({ length: 12 }, (_, n) => file(`w${n}.wth`, marked(n)));
    await page.getByLabel('Choose weather files').setInputFiles([...many, file('late.wth', sample)]);
    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.evaluate(() => window.release());
    await page.waitForTimeout(500);
    await settled(page);
    assert.equal(await rows(page).count(), 0);
    assert.equal(await status(page).textContent(), 'The list is empty.');
    await context.close();
  });

  test('the whole window takes drops, and no drop navigates away', async () => {
    const { page, context } = await openPage(browser, server.url);
    const prevented = await page.evaluate(async (bytes) => {
      const transfer = new DataTransfer();
      for (const name of ['a.wth', 'b.wth']) transfer.items.add(new File([new Uint8Array(bytes)], name));
      const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
      document.querySelector('footer').dispatchEvent(over);  // far from the file button
      const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
      document.querySelector('footer').dispatchEvent(drop);
      return [over.defaultPrevented, drop.defaultPrevented];
    }, [...sample]);
    assert.deepEqual(prevented, [true, true], 'the browser does not open the file in place of the page');
    await settled(page);
    assert.deepEqual(await rows(page).getByRole('rowheader').locator('.name').allTextContents(), ['a.wth', 'b.wth']);
    assert.equal(await status(page).textContent(), '2 files added.');
    await context.close();
  });

  test('a dropped folder adds the files in it, named by their paths, and its conversion keeps them', async () => {
    const { page, context } = await openPage(browser, server.url);
    // Chromium gives no folder to a synthetic drop: the entries a real one yields are made here.
    await page.evaluate(async (marks) => {
      const sample = (n) => new File([new Uint8Array(marks[n])], 'x');
      const fileEntry = (fullPath, n) => ({ isFile: true, isDirectory: false, fullPath,
        file: (ok, fail) => (n === null ? fail(new DOMException('gone', 'NotFoundError')) : ok(sample(n))) });
      const folder = (fullPath, children) => ({ isFile: false, isDirectory: true, fullPath,
        createReader: () => {
          const batches = [children.slice(0, 1), children.slice(1), []];
          return { readEntries: (ok) => ok(batches.shift()) };
        } });
      const dropped = [folder('/Weather', [folder('/Weather/north', [fileEntry('/Weather/north/a.wth', 0), fileEntry('/Weather/north/b.wth', 1)]),
        fileEntry('/Weather/c.wth', 2), fileEntry('/Weather/locked.wth', null)]), fileEntry('/loose.wth', 3)];
      const transfer = new DataTransfer();
      for (const entry of dropped) transfer.items.add(new File([], entry.fullPath.slice(1)));
      DataTransferItem.prototype.webkitGetAsEntry = function () {
        return dropped.find((entry) => entry.fullPath === `/${this.getAsFile().name}`) ?? null;
      };
      document.querySelector('footer').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [1, 2, 3, 4].map((n) => [...marked(n)]));
    await page.waitForFunction(() => document.querySelectorAll('#files-table tbody tr').length === 5);
    await settled(page);
    assert.deepEqual(await rows(page).getByRole('rowheader').locator('.name').allTextContents(),
      ['Weather/north/a.wth', 'Weather/north/b.wth', 'Weather/c.wth', 'Weather/locked.wth', 'loose.wth']);
    assert.match(await row(page, 'locked.wth').locator('.badge').textContent(), /Unreadable/);
    await convertTo(page, 3);
    const entries = unzipSync(new Uint8Array((await download(page)).bytes));
    assert.deepEqual(Object.keys(entries), ['Weather/north/a.wth', 'Weather/north/b.wth', 'Weather/c.wth', 'loose.wth']);
    [1, 2, 3, 4].forEach((n, k) => assert.ok(Buffer.from(Object.values(entries)[k]).equals(cli(marked(n), 1, 3)), `entry ${k}`));
    await context.close();
  });
});

describe('2. one verdict per file, in plain words', () => {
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
      ['sample1.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert.'],
      ['cut.wth', '!Damaged', 'It starts as layout 1 (Liant/RM), but record 13 is cut short: the file was truncated, for example by an interrupted copy. Copy it again from its source.'],
      ['tail.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert. After the 24th record come 100 bytes that are no record; a conversion leaves them out.'],
      ['more.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert. After the 24th record come 5,000 bytes: a further record, cut short, which a conversion leaves out.'],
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
    await cut.getByText('What kelbar printed').click();
    assert.match(await cut.locator('pre').textContent(), /Error in record 13: Incorrect record length for file type Liant\/RM \nStop - Program terminated\.\n/);
    assert.equal(await row(page, 'tail.wth').locator('.verdict p').textContent(),
      'Converted as tail.wth · checked: layout 3, 24 whole records. 100 bytes after the 24th record were left out.');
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

describe('3. action and result together', () => {
  test('layouts named as the rows name them, each one\'s builds listed before any choice, none chosen at first, the last choice remembered, Convert disabled with its reason', async () => {
    const { page, context } = await openPage(browser, pathToFileURL(pagePath).href);
    assert.deepEqual(await layoutChoice(page).locator('option').allTextContents(),
      ['Choose a layout…', 'Layout 1 (Liant/RM)', 'Layout 2 (Microway)', 'Layout 3 (Microsoft)', 'Layout 4 (Lahey)']);
    assert.equal(await layoutChoice(page).inputValue(), '', 'no layout chosen on a first visit');
    assert.equal(await page.getByText('Not sure? Add a file that your QEB-2 build already reads: its row names its layout.').isVisible(), true);
    // The builds are kelbar's usage text, as kelbar prints it, listed for every layout before any
    // choice; the one chosen is marked.
    const usage = spawnSync(kelbar, [], { encoding: 'latin1' }).stdout.replaceAll('\r\n', '\n');
    const list = page.getByRole('list', { name: 'The QEB-2 builds that read each layout' }).getByRole('listitem');
    const all = [[1, 'Liant/RM', ['Ostrevan QEB2 C&D - liant/RM FTN']], [2, 'Microway', ['Quorvane QEB2 386 - Microway FTN', 'm-TELMORv386, KRV/OLQ/ZEMRA/TYB QEB-2']],
      [3, 'Microsoft', ['micro-TELMOR AT - Microsoft FTN']], [4, 'Lahey', ['Ostrevan QEB2 DX  - lahey FTN']]];
    for (const [, , builds] of all) for (const build of builds) assert.ok(usage.includes(build), build);
    const lines = all.map(([n, name, builds]) => `Layout ${n} (${name}): ${builds.join(', or ')}`);
    assert.deepEqual(await list.allTextContents(), lines);
    assert.ok(await list.first().isVisible());
    for (const [n] of all) {
      await layoutChoice(page).selectOption(String(n));
      assert.deepEqual(await list.allTextContents(), lines.map((line, k) => (k === n - 1 ? `${line} (chosen)` : line)));
    }
    await layoutChoice(page).selectOption('');
    assert.deepEqual(await list.allTextContents(), lines);
    assert.equal(await layoutChoice(page).getAttribute('aria-describedby'), 'layout-hint builds');
    assert.ok(await convertButton(page).isDisabled());
    const reason = () => page.locator('#reason').textContent();
    assert.equal(await reason(), 'Add weather files to convert.');
    await add(page, [file('sample1.wth', sample)]);
    assert.equal(await reason(), 'Choose the layout your QEB-2 build reads.');
    assert.equal(await convertButton(page).getAttribute('aria-describedby'), 'reason');
    await layoutChoice(page).selectOption('1');
    await settled(page);
    assert.ok(await convertButton(page).isDisabled());
    assert.equal(await reason(), 'No file here can be converted to layout 1: 1 already in layout 1.');
    assert.match(await row(page, 'sample1.wth').locator('.badge').textContent(), /Already in layout 1/);
    await layoutChoice(page).selectOption('4');
    assert.ok(await convertButton(page).isEnabled());
    assert.equal(await reason(), '1 file will be converted to layout 4.');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await layoutChoice(page).inputValue(), '4', 'the last choice is remembered');
    await context.close();
  });

  test('one summary, focus on Download, results cleared by any change, and a CSV report', async () => {
    const { page, context } = await openPage(browser, server.url);
    const three = cli(sample, 1, 3);
    await add(page, [file('sample1.wth', sample), file('two.wth', cli(sample, 1, 2)), file('three.wth', three), file('cut.wth', cut13),
      file('notes.txt', 'hello\n')]);
    await convertTo(page, 3);
    assert.equal(await page.locator('[role=status], [aria-live]').count(), 1, 'the summary is the only live region');
    assert.equal(await status(page).textContent(), '2 converted · 1 already in layout 3 · 1 damaged · 1 not a weather file');
    assert.match(await page.evaluate(() => document.activeElement.textContent), /^Download kelbar-layout3\.zip \(45\d KB\)$/);
    const got = await download(page);
    assert.equal(got.name, 'kelbar-layout3.zip');
    const entries = unzipSync(new Uint8Array(got.bytes));
    assert.deepEqual(Object.keys(entries), ['sample1.wth', 'two.wth', 'three.wth'], 'the file already in layout 3 too, under its own name');
    for (const bytes of Object.values(entries)) assert.ok(Buffer.from(bytes).equals(three));
    assert.equal(await row(page, 'three.wth').locator('.verdict p').textContent(), 'Put in the download unchanged as three.wth · checked: layout 3, 24 whole records.');

    const [report] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download report (CSV)' }).click()]);
    assert.equal(report.suggestedFilename(), 'kelbar-report.csv');
    const lines = readFileSync(await report.path(), 'utf8').split('\r\n');
    assert.equal(lines[0], '\uFEFFFile,Input layout,Verdict,Details,Output file,Weather name,Year,Latitude,Longitude,Time zone,File type');
    assert.equal(lines[1], 'sample1.wth,1 Liant/RM,Converted,"Converted as sample1.wth · checked: layout 3, 24 whole records.",sample1.wth,EUGENE OREGON 1987,1987,44.12,123.22,8,"60-bit, Solar Data on File"');
    assert.match(lines[3], /^three\.wth,3 Microsoft,Already in layout 3,/);
    assert.match(lines[4], /^cut\.wth,,Damaged,"It starts as layout 1 \(Liant\/RM\), but record 13 is cut short: .*",,EUGENE OREGON 1987,/);
    assert.match(lines[5], /^notes\.txt,,Not a weather file,/);
    assert.equal(lines.length, 7);

    // Another layout: nothing converted for layout 3 stays on screen.
    await layoutChoice(page).selectOption('2');
    await settled(page);
    assert.equal(await downloadLink(page).count(), 0);
    assert.equal(await status(page).textContent(), 'Layout 2 chosen: what was converted for the other layout is gone.');
    assert.equal(await page.getByText('Converted as', { exact: false }).count(), 0);
    assert.equal(await page.getByText('Put in the download unchanged as', { exact: false }).count(), 0);
    assert.match(await row(page, 'sample1.wth').locator('.badge').textContent(), /Ready/);
    await convertTo(page, 2);
    assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout2\.zip \(\d+ KB\)$/);
    await context.close();
  });
});

describe('4. zip archives in and out', () => {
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

  test('an entry that leaves the archive, an absolute path and a zip inside the zip are refused and never written', async () => {
    const { page, context } = await openPage(browser, server.url);
    const inner = zipSync({ 'x.wth': sample });
    const archive = zipSync({ '../evil.wth': sample, '/etc/abs.wth': sample, 'ok.wth': sample, 'inner.zip': inner, 'disguised.wth': inner });
    await add(page, [file('mixed.zip', archive)]);
    assert.deepEqual(await verdictTable(page), [
      ['../evil.wth', '×Not unpacked', '"../evil.wth" points outside the archive\'s folder; it is not opened.'],
      ['/etc/abs.wth', '×Not unpacked', '"/etc/abs.wth" is an absolute path, which could be written anywhere; it is not opened.'],
      ['ok.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert.'],
      ['inner.zip', '×Not unpacked', '"inner.zip" is an archive inside the archive; unpack it first and choose it on its own.'],
      ['disguised.wth', '×Not unpacked', '"disguised.wth" is an archive inside the archive; unpack it first and choose it on its own.'],
    ]);
    assert.equal(await row(page, '../evil.wth').locator('.meta').textContent(), 'in mixed.zip');
    await convertTo(page, 3);
    const got = await download(page);
    assert.equal(got.name, 'kelbar-layout3.zip', 'the one file that could be converted, as the archive it came in');
    assert.deepEqual(Object.keys(unzipSync(new Uint8Array(got.bytes))), ['ok.wth']);
    assert.ok(Buffer.from(unzipSync(new Uint8Array(got.bytes))['ok.wth']).equals(cli(sample, 1, 3)));
    assert.equal(await status(page).textContent(), '1 converted · 4 not unpacked');
    await context.close();
  });
});

describe('5. proof of each output', () => {
  test('each output is inspected again before it is offered, in every layout, with kelbar\'s bytes', async () => {
    const { page, context, requests } = await openPage(browser, server.url);
    await add(page, [file('sample1.wth', sample)]);
    for (const to of [2, 3, 4]) {
      await convertTo(page, to);
      assert.equal(await row(page, 'sample1.wth').locator('.verdict p').textContent(),
        `Converted as sample1.wth · checked: layout ${to}, 24 whole records.`);
      const got = await download(page);
      assert.equal(got.name, 'sample1.wth');
      assert.ok(got.bytes.equals(cli(sample, 1, to)), `layout ${to}: the same bytes as kelbar's`);
    }
    assert.deepEqual(strayRequests(requests, server.url), []);
    await context.close();
  });
});

describe('6. the download is the whole hand-over', () => {
  test('files already in the layout go in unchanged under their own names, folders kept, in a zip named for the layout', async () => {
    const { page, context } = await openPage(browser, server.url);
    const portland = cli(marked(2), 1, 3);
    await add(page, [file('stations.zip', zipSync({ 'north/EUGENE.WTH': marked(1), 'north/PORTLAND.WTH': portland, 'south/c.wth': marked(3) }))]);
    await layoutChoice(page).selectOption('3');
    await settled(page);
    assert.equal(await row(page, 'north/PORTLAND.WTH').locator('.verdict p').textContent(), 'It is already in layout 3 (Microsoft): put in the download unchanged.');
    assert.equal(await page.locator('#reason').textContent(), '2 files will be converted to layout 3, and 1 file already in it put in the download as it is.');
    await convertButton(page).click();
    await settled(page);
    assert.equal(await status(page).textContent(), '2 converted · 1 already in layout 3');
    assert.deepEqual(await verdictTable(page), [
      ['north/EUGENE.WTH', '✓Converted', 'Converted as north/EUGENE.WTH · checked: layout 3, 24 whole records.'],
      ['north/PORTLAND.WTH', '=Already in layout 3', 'Put in the download unchanged as north/PORTLAND.WTH · checked: layout 3, 24 whole records.'],
      ['south/c.wth', '✓Converted', 'Converted as south/c.wth · checked: layout 3, 24 whole records.'],
    ]);
    const got = await download(page);
    assert.equal(got.name, 'kelbar-layout3.zip');
    const entries = unzipSync(new Uint8Array(got.bytes));
    assert.deepEqual(Object.keys(entries), ['north/EUGENE.WTH', 'north/PORTLAND.WTH', 'south/c.wth']);
    assert.ok(Buffer.from(entries['north/PORTLAND.WTH']).equals(portland), 'unchanged');
    assert.ok(Buffer.from(entries['north/EUGENE.WTH']).equals(cli(marked(1), 1, 3)));
    await context.close();

    // A single output from inside an archive keeps its folder: it comes as a zip.
    const one = await openPage(browser, server.url);
    await add(one.page, [file('one.zip', zipSync({ 'north/ONLY.WTH': marked(4) }))]);
    await convertTo(one.page, 2);
    const only = await download(one.page);
    assert.equal(only.name, 'kelbar-layout2.zip');
    assert.deepEqual(Object.keys(unzipSync(new Uint8Array(only.bytes))), ['north/ONLY.WTH']);
    await one.context.close();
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
      ['Grüße/été.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert.'],
      ['Zürich/Oerlikon.wth', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert.'],
      ['München/SÜD.WTH', '✓Ready', 'Layout 1 (Liant/RM), 24 whole records: ready to convert.'],
      ['bell\\x07.wth', '×Not unpacked', '"bell\\x07.wth" has a control character in its name, which no output may carry; it is not opened.'],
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
});

describe('8. results that still hold stay', () => {
  test('Remove after Convert keeps the rest without converting again; an added file is offered to Convert; focus goes to a neighbour', async () => {
    const { page, context } = await openPage(browser, server.url);
    const three = cli(marked(9), 1, 3);
    await add(page, [file('a.wth', marked(1)), file('b.wth', marked(2)), file('c.wth', marked(3)), file('three.wth', three)]);
    // Every file a worker is asked to convert.
    await page.evaluate(() => {
      window.sent = [];
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (data, ...rest) {
        if (data?.type === 'convert') window.sent.push(...data.items.map((i) => i.name));
        return post.call(this, data, ...rest);
      };
    });
    await convertTo(page, 3);
    assert.deepEqual(await page.evaluate(() => window.sent.sort()), ['a.wth', 'b.wth', 'c.wth', 'three.wth']);

    await page.getByRole('button', { name: 'Remove b.wth' }).click();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Remove c.wth', 'the next row\'s Remove');
    assert.equal(await status(page).textContent(), 'Removed b.wth. The download now holds 3 files.');
    assert.equal(await page.locator('#tally').textContent(), '3 files: 2 converted · 1 already in layout 3');
    let entries = unzipSync(new Uint8Array((await download(page)).bytes));
    assert.deepEqual(Object.keys(entries), ['a.wth', 'c.wth', 'three.wth']);
    assert.ok(Buffer.from(entries['c.wth']).equals(cli(marked(3), 1, 3)));

    await add(page, [file('d.wth', marked(4))]);
    assert.equal(await status(page).textContent(), '1 file added. Convert does what is new; what is done stays in the download.');
    assert.deepEqual((await verdictTable(page)).map(([name, badge]) => `${name} ${badge}`), ['a.wth ✓Converted', 'c.wth ✓Converted', 'three.wth =Already in layout 3', 'd.wth ✓Ready']);
    assert.equal(await page.locator('#reason').textContent(), '1 new file will be converted to layout 3. What is done stays in the download.');
    assert.ok(await convertButton(page).isEnabled());
    await convertButton(page).click();
    await settled(page);
    assert.equal((await page.evaluate(() => window.sent)).length, 5, 'only the new file was converted');
    entries = unzipSync(new Uint8Array((await download(page)).bytes));
    assert.deepEqual(Object.keys(entries), ['a.wth', 'c.wth', 'three.wth', 'd.wth']);
    assert.ok(await convertButton(page).isDisabled(), 'nothing is left to do');

    // The last row's Remove: focus to the row before it; the only row's: to the file button.
    await page.getByRole('button', { name: 'Remove d.wth' }).click();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Remove three.wth');
    for (const name of ['a.wth', 'c.wth']) {
      await page.getByRole('button', { name: `Remove ${name}` }).click();
      await settled(page);
    }
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Remove three.wth');
    assert.equal(await status(page).textContent(), 'Removed c.wth. The download now holds 1 file.');
    assert.equal((await download(page)).name, 'three.wth');
    await page.getByRole('button', { name: 'Remove three.wth' }).click();
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'files');
    assert.equal(await status(page).textContent(), 'Removed three.wth. Nothing is left to download.');
    assert.equal(await downloadLink(page).count(), 0);
    await context.close();
  });

  test('the status line and the tally agree at every moment', async () => {
    const { page, context } = await openPage(browser, server.url);
    await page.evaluate(() => {
      window.seen = [];
      const note = () => window.seen.push([document.getElementById('status').textContent, document.getElementById('tally').textContent]);
      for (const id of ['status', 'tally']) new MutationObserver(note).observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
    });
    await add(page, Array.from({ length: 100 }, (_, n) => file(`w${n}.wth`, marked(n))));
    await page.getByRole('button', { name: 'Remove w5.wth' }).click();
    await settled(page);
    const seen = await page.evaluate(() => window.seen);
    const said = seen.filter(([text]) => /^(100 files added|Removed w5)/.test(text));
    assert.ok(said.length >= 2, JSON.stringify(seen.slice(-3)));
    for (const [text, tally] of said) assert.equal(tally, text.startsWith('100') ? '100 files: 100 ready' : '99 files: 99 ready', `"${text}" beside "${tally}"`);
    await context.close();
  });
});

describe('9. leaving the page', () => {
  // Whether closing the page asks the browser's own "leave page?" question first; the question is
  // dismissed, so the page stays.
  async function asks(page) {
    let asked = false;
    const answer = (dialog) => {
      asked = dialog.type() === 'beforeunload';
      dialog.dismiss();
    };
    page.on('dialog', answer);
    await page.close({ runBeforeUnload: true });
    await Promise.race([page.waitForEvent('close'), new Promise((resolve) => setTimeout(resolve, 1500))]).catch(() => {});
    page.off('dialog', answer);
    return asked;
  }

  test('another layout or Clear all asks first before dropping a finished batch not yet downloaded; declined, nothing changes', async () => {
    const { page, context } = await openPage(browser, server.url);
    const asked = [];
    let answer = false;
    page.on('dialog', (dialog) => {
      asked.push([dialog.type(), dialog.message()]);
      if (answer) dialog.accept();
      else dialog.dismiss();
    });
    await add(page, [file('a.wth', sample), file('b.wth', marked(2))]);
    await convertTo(page, 3);
    await layoutChoice(page).selectOption('2');
    await settled(page);
    assert.deepEqual(asked, [['confirm', 'The converted files have not been downloaded yet. Choosing layout 2 drops them. Go on?']]);
    assert.equal(await layoutChoice(page).inputValue(), '3', 'declined: the choice stays');
    assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout3\.zip/);
    assert.equal(await page.getByRole('list', { name: 'The QEB-2 builds that read each layout' }).locator('.chosen .which').textContent(), 'Layout 3 (Microsoft)');
    await page.getByRole('button', { name: 'Clear all' }).click();
    await settled(page);
    assert.equal(asked.at(-1)[1], 'The converted files have not been downloaded yet. Clearing the list drops them. Go on?');
    assert.equal(await rows(page).count(), 2, 'declined: the list stays');
    answer = true;
    await layoutChoice(page).selectOption('4');
    await settled(page);
    assert.equal(asked.length, 3);
    assert.equal(await downloadLink(page).count(), 0);
    assert.equal(await status(page).textContent(), 'Layout 4 chosen: what was converted for the other layout is gone.');

    // Once the download is saved, nothing is asked.
    await convertButton(page).click();
    await settled(page);
    await download(page);
    await layoutChoice(page).selectOption('3');
    await page.getByRole('button', { name: 'Clear all' }).click();
    await settled(page);
    assert.equal(asked.length, 3);
    assert.equal(await rows(page).count(), 0);
    await context.close();
  });

  test('asks only while a batch runs or before a finished download was saved', async () => {
    const { page, context } = await openPage(browser, server.url);
    await page.getByRole('heading', { name: 'KELBAR' }).click();  // the browser asks only after the page has been used
    assert.equal(await asks(page), false, 'nothing to lose');

    const second = await openPage(browser, server.url);
    await add(second.page, [file('a.wth', sample), file('b.wth', marked(2))]);
    await convertTo(second.page, 3);
    assert.equal(await asks(second.page), true, 'a download not yet saved');
    await download(second.page);
    assert.equal(await asks(second.page), false, 'the download was saved');

    const third = await openPage(browser, server.url);
    await third.page.evaluate(() => {
      const read = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () {
        return this.name === 'late.wth' ? new Promise(() => {}) : read.call(this);
      };
    });
    await third.page.getByRole('heading', { name: 'KELBAR' }).click();
    await third.page.getByLabel('Choose weather files').setInputFiles([file('late.wth', sample)]);
    assert.equal(await asks(third.page), true, 'files still being read');
    await Promise.all([context.close(), second.context.close(), third.context.close()]);
  });
});

describe('7. looks and access', () => {
  for (const origin of ['http', 'file']) {
    test(`no console message, error or request on load over ${origin}`, async () => {
      const url = origin === 'http' ? server.url : pathToFileURL(pagePath).href;
      const { page, context, messages, requests } = await openPage(browser, url);
      await page.waitForTimeout(300);
      assert.deepEqual(messages, []);
      assert.deepEqual(strayRequests(requests, url), []);
      await context.close();
    });
  }

  test('axe finds nothing in light and dark at 1280, 360 and 320 px; screenshots for people to look at', async () => {
    for (const [width, height, shot] of [[1280, 900, 'kelbar-page'], [360, 740, 'kelbar-page-360'], [320, 640, 'kelbar-page-phone']]) {
      for (const colorScheme of ['light', 'dark']) {
        const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
        const { page, context } = await openPage(browser, server.url, { viewport: { width, height }, colorScheme, ...phone });
        await add(page, [file('EUGENE 1987.wth', sample), file('PORTLAND 1987.wth', marked(2)), file('SALEM 1987.wth', cli(marked(3), 1, 3)),
          file('cut.wth', cut13), file('notes.txt', 'hello\n')]);
        await convertTo(page, 3);
        await row(page, 'cut.wth').getByText('What kelbar printed').click();
        if (!phone.isMobile) await page.mouse.move(0, 0);  // no hover left on a button
        await page.addScriptTag({ content: axeSource });
        const result = await page.evaluate(() => axe.run());  // eslint-disable-line no-undef
        assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target).join(' ')})`), [], `${width} px, ${colorScheme}`);
        // The window made as tall as the page: a full-page capture would drop the touch screen's
        // emulation while it draws.
        await page.setViewportSize({ width, height: await page.evaluate(() => document.documentElement.scrollHeight) });
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: join(shots, `${shot}-${colorScheme}.png`) });
        await context.close();
      }
    }
  });

  test('at 1280 and 320 px: touch targets of 24 px at least, option labels whole, and on a phone a sticky bar of a third of the window at most', async () => {
    for (const [width, height] of [[1280, 900], [320, 640]]) {
      const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
      const { page, context } = await openPage(browser, server.url, { viewport: { width, height }, ...phone });
      await add(page, [file('EUGENE 1987.wth', sample), file('PORTLAND 1987.wth', marked(2)), file('cut.wth', cut13)]);
      await convertTo(page, 3);
      const targets = [...await page.getByRole('button', { name: /^Remove / }).all(), ...await page.getByText('What kelbar printed').all()];
      assert.equal(targets.length, 6);
      for (const target of targets) {
        const box = await target.boundingBox();
        assert.ok(box.width >= 24 && box.height >= 24, `${width} px: ${await target.textContent()} is ${box.width} by ${box.height}`);
      }
      // Each option's label fits the choice's box, its arrow aside.
      const fits = await layoutChoice(page).evaluate((select) => {
        const style = getComputedStyle(select);
        const context2d = document.createElement('canvas').getContext('2d');
        context2d.font = style.font;
        const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 20;
        return [...select.options].map((o) => [o.textContent, Math.ceil(context2d.measureText(o.textContent).width), room]);
      });
      for (const [label, needs, room] of fits) assert.ok(needs <= room, `${width} px: "${label}" needs ${needs} px of ${room}`);
      if (phone.isMobile) {
        const bar = await page.getByRole('region', { name: 'Conversion' }).boundingBox();
        assert.ok(bar.height <= height / 3, `the sticky bar is ${bar.height} px of ${height}`);
        assert.match(await downloadLink(page).innerText(), /^Download \(\d+ KB\)$/, 'a short label');
      }
      await context.close();
    }
  });

  test('names in the File column break only after a folder\'s slash or between words, at 1280 and 360 px', async () => {
    const long = ['Stations/Deutschland/München/SÜDLICHE STATION.WTH', 'Archiv/DAMAGED.WTH', 'EUGENE OREGON NORTH 1987 COPY.wth'];
    for (const [width, height] of [[1280, 900], [360, 640]]) {
      const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
      const { page, context } = await openPage(browser, server.url, { viewport: { width, height }, ...phone });
      await add(page, [file('names.zip', zipSync(Object.fromEntries(long.map((name, n) => [name, marked(n)]))))]);
      // Every place where a name goes on to a new line, as [the character before, the one after].
      const breaks = await rows(page).locator('th .name').evaluateAll((names) => names.map((name) => {
        const found = [];
        let last = null;
        const walker = document.createTreeWalker(name, NodeFilter.SHOW_TEXT);
        for (let text; (text = walker.nextNode());) {
          for (let at = 0; at < text.length; ++at) {
            const range = document.createRange();
            range.setStart(text, at);
            range.setEnd(text, at + 1);
            const top = range.getBoundingClientRect().top;
            if (last && top > last.top + 4) found.push(`${last.char}|${text.data[at]}`);
            last = { top, char: text.data[at] };
          }
        }
        return [name.textContent, found];
      }));
      assert.ok(breaks.some(([, found]) => found.length > 0), `${width} px: some name wraps (${JSON.stringify(breaks)})`);
      for (const [name, found] of breaks) for (const pair of found) assert.match(pair, /^(\/\|.|.\| | \|.)$/, `${width} px: ${name} breaks at ${pair}`);
      await context.close();
    }
  });

  test('no horizontal overflow at 320 px, and no drop wording on a touch screen', async () => {
    const { page, context } = await openPage(browser, server.url, { viewport: { width: 320, height: 640 }, hasTouch: true, isMobile: true });
    await add(page, [file('a rather long weather file name for a phone.wth', sample), file('cut.wth', cut13)]);
    await convertTo(page, 3);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 320);
    assert.equal(await page.getByText('drop them anywhere', { exact: false }).isVisible(), false);
    await context.close();
    const desk = await openPage(browser, server.url);
    assert.equal(await desk.page.getByText('drop them anywhere on this page', { exact: false }).isVisible(), true);
    await desk.context.close();
  });

  test('the keyboard alone reaches everything in a sensible order and converts', async () => {
    const { page, context } = await openPage(browser, server.url);
    await add(page, [file('sample1.wth', sample), file('two.wth', marked(2))]);
    await page.evaluate(() => document.activeElement.blur());
    const reached = [];
    for (let n = 0; n < 10; ++n) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => {
        const e = document.activeElement;
        return (e.matches('.remove') ? '' : e.id) || e.textContent.trim() || e.tagName;
      }));
    }
    assert.deepEqual(reached.slice(0, 5), ['files', 'folder', 'report', 'clear', 'layout'], reached.join(' | '));
    assert.ok(reached.includes('Remove sample1.wth'), reached.join(' | '));
    await page.focus('#layout');
    await page.keyboard.press('ArrowDown');  // layout 1
    await page.keyboard.press('ArrowDown');  // layout 2
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'convert');
    await page.keyboard.press('Enter');
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    const entries = unzipSync(new Uint8Array(readFileSync(await dl.path())));
    assert.ok(Buffer.from(entries['sample1.wth']).equals(cli(sample, 1, 2)));
    await context.close();
  });
});
