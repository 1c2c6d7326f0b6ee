// kelbar.html asks before what is converted is lost unasked: leaving the page, another layout or Clear
// all while a batch runs or files are read, or before a finished download was saved; declined,
// nothing changes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, convertButton, convertTo, download, downloadLink, file, layoutChoice, marked, rows, sample, settled,
  status } from './steps.mjs';

describe('nothing converted is lost unasked', () => {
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
