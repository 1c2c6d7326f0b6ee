// kelbar.html's list as it is edited: files add up, an exact duplicate is turned away, rows are removed
// and the list cleared, also while files are still being read; what is converted stays as long as it
// holds, and the status line and the tally agree throughout.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { unzipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertButton, convertTo, download, downloadLink, file, focusedName, marked, rows, sample, settled, status,
  verdictTable } from './steps.mjs';

describe('a list you can edit', () => {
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
    assert.equal(await focusedName(page), 'Remove s3.wth', 'focus stays in the list');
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
});

describe('results that still hold stay when the list changes', () => {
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
    assert.equal(await focusedName(page), 'Remove c.wth', 'the next row\'s Remove');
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
    assert.equal(await focusedName(page), 'Remove three.wth');
    for (const name of ['a.wth', 'c.wth']) {
      await page.getByRole('button', { name: `Remove ${name}` }).click();
      await settled(page);
    }
    assert.equal(await focusedName(page), 'Remove three.wth');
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
