// kelbar.html takes files dropped anywhere on its window, and whole folders dropped, their files
// named by their paths from the folder.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { unzipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { cli, convertTo, download, marked, row, rows, sample, settled, status } from './steps.mjs';

describe('adding files by dropping them', () => {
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
