// kelbar.html's download is the whole hand-over: files already in the layout go in unchanged, folders
// are kept, one output from an archive still comes as a zip, and a download made again after it was
// let go of can be cancelled.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { unzipSync, zipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertButton, convertTo, download, downloadLink, file, layoutChoice, marked, row, settled, status,
  verdictTable } from './steps.mjs';

describe('the download is the whole hand-over', () => {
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
      ['north/EUGENE.WTH', '✓Converted', 'Converted as north/EUGENE.WTH · checked: layout 3, all 24 records complete.'],
      ['north/PORTLAND.WTH', '=Already in layout 3', 'Put in the download unchanged as north/PORTLAND.WTH · checked: layout 3, all 24 records complete.'],
      ['south/c.wth', '✓Converted', 'Converted as south/c.wth · checked: layout 3, all 24 records complete.'],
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

  test('Cancel while the download is made again saves nothing and keeps the link, which makes it again when pressed', async () => {
    const { page, context } = await openPage(browser, server.url);
    await add(page, [file('a.wth', marked(1)), file('b.wth', marked(2))]);
    await convertTo(page, 3);
    const url = await downloadLink(page).getAttribute('href');
    const first = unzipSync(new Uint8Array((await download(page)).bytes));
    await page.waitForFunction((old) => document.getElementById('download').getAttribute('href') !== old, url, { timeout: 10000 });
    // The workers are handed nothing to convert until the test lets them have it.
    await page.evaluate(() => {
      window.held = [];
      const post = Worker.prototype.postMessage;
      window.release = () => window.held.splice(0).forEach(([worker, args]) => post.apply(worker, args));
      Worker.prototype.postMessage = function (...args) {
        if (args[0]?.type === 'convert' && window.held) window.held.push([this, args]);
        else post.apply(this, args);
      };
    });
    let saved = 0;
    page.on('download', () => ++saved);
    await downloadLink(page).click();
    assert.equal(await status(page).textContent(), 'Making the download again from 2 files…');
    await page.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await status(page).textContent(), 'Cancelled: nothing was downloaded. Download makes it again.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download');
    assert.equal(await page.getByRole('button', { name: 'Cancel' }).count(), 0);
    assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout3\.zip \(\d+ KB\)$/);

    // What the workers were handed for the cancelled batch reaches them before the next press's,
    // and is dropped: the press gives one download, the same files as the first.
    await page.evaluate(() => {
      window.release();
      window.held = null;
    });
    const again = unzipSync(new Uint8Array((await download(page)).bytes));
    assert.equal(await status(page).textContent(), 'The download is made again: 2 files.');
    assert.equal(saved, 1);
    assert.deepEqual(Object.keys(again), ['a.wth', 'b.wth']);
    for (const name of Object.keys(first)) assert.ok(Buffer.from(again[name]).equals(first[name]), name);
    assert.ok(Buffer.from(again['b.wth']).equals(cli(marked(2), 1, 3)));
    await context.close();
  });
});
