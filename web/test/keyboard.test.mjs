// kelbar.html by keyboard, on a phone and on a desktop: every control reached in a sensible order and
// a batch converted by keys alone, focus never hidden under the sticky bar, Space and Enter on every
// control that looks like a button, and a folder chosen by button.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { unzipSync } from 'fflate';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, downloadLink, file, marked, rows, sample, scratch, settled, status } from './steps.mjs';

// Two frames: the browser's scroll to the focused control, and any of the page's after it.
const drawn = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

test('Shift+Tab onto a control under the sticky bar scrolls it clear of the bar, for every control of the list, at 360 and 1280 px', async () => {
  for (const [width, height] of [[360, 640], [1280, 900]]) {
    const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
    const { page, context } = await openPage(browser, server.url, { viewport: { width, height }, ...phone });
    await add(page, Array.from({ length: 22 }, (_, n) => file(`station ${n}.wth`, marked(n))));
    await convertTo(page, 3);
    const count = await page.evaluate(() => document.querySelectorAll('#list button').length);
    assert.equal(count, 45, 'two for each row, and the list\'s CSV after it');
    // Room below the list, so that its last controls too can be scrolled under the bar.
    await page.evaluate(() => (document.body.style.paddingBottom = '100vh'));
    const hidden = [];
    for (let n = count - 1; n > 0; --n) {
      // The control before this one is put under the bar, this one focused without a scroll; then
      // Shift+Tab, as a person goes back up the list.
      const placed = await page.evaluate((at) => {
        const controls = [...document.querySelectorAll('#list button')];
        const bar = document.querySelector('.bar');
        // Twice: the first scroll may take the bar from its place in the page to the top.
        for (const step of [1, 2]) window.scrollBy(0, controls[at - 1].getBoundingClientRect().top - bar.getBoundingClientRect().bottom + 4 * step);
        controls[at].focus({ preventScroll: true });
        const a = controls[at - 1].getBoundingClientRect(), b = bar.getBoundingClientRect();
        return a.top < b.bottom && a.bottom > b.top;
      }, n);
      assert.ok(placed, `${width} px: control ${n - 1} was put under the bar`);
      await page.keyboard.press('Shift+Tab');
      await drawn(page);
      const at = await page.evaluate(() => {
        const e = document.activeElement, a = e.getBoundingClientRect(), b = document.querySelector('.bar').getBoundingClientRect();
        return { name: e.ariaLabel ?? e.textContent.trim(), under: a.top < b.bottom && a.bottom > b.top, top: Math.round(a.top), barBottom: Math.round(b.bottom) };
      });
      if (at.under) hidden.push(`${at.name} at ${at.top}, the bar ending at ${at.barBottom}`);
    }
    assert.deepEqual(hidden, [], `${width} px`);
    await context.close();
  }
});

// The file chooser a key opens. The browser drops a request for a chooser that comes while it is
// still closing the one before (a moment that a busy machine makes long), so the key is pressed
// again, a few times, before the test gives up: a key that opens no chooser still fails.
async function chooserOpenedBy(page, key) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    const opened = page.waitForEvent('filechooser', { timeout: 8000 }).catch(() => null);
    await page.keyboard.press(key);
    const chooser = await opened;
    if (chooser) return chooser;
  }
  return null;
}

test('Space and Enter press Download and the choosers, as they press a button', async () => {
  const { page, context } = await openPage(browser, server.url);
  await add(page, [file('a.wth', sample), file('b.wth', marked(2))]);
  await convertTo(page, 2);
  for (const key of ['Space', 'Enter']) {
    await downloadLink(page).focus();
    const scrolled = await page.evaluate(() => window.scrollY);
    const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 30000 }), page.keyboard.press(key)]);
    assert.equal(dl.suggestedFilename(), 'kelbar-layout2.zip', key);
    assert.ok(Buffer.from(unzipSync(new Uint8Array(readFileSync(await dl.path())))['a.wth']).equals(cli(sample, 1, 2)));
    assert.equal(await page.evaluate(() => window.scrollY), scrolled, `${key} does not scroll the page`);
  }
  const empty = join(scratch, 'empty');
  mkdirSync(empty, { recursive: true });
  for (const [name, id] of [['Choose weather files', 'files'], ['Choose a folder', 'folder']]) {
    for (const key of ['Space', 'Enter']) {
      await page.getByLabel(name).focus();
      const chooser = await chooserOpenedBy(page, key);
      assert.ok(chooser, `${name}, ${key}: no file chooser opened`);
      assert.equal(await chooser.element().evaluate((e) => e.id), id, `${name}, ${key}`);
      // The chooser answered, with nothing, and the page done with the answer, so that the next one
      // can open.
      await chooser.setFiles(id === 'folder' ? empty : []);
      await settled(page);
    }
  }
  await context.close();
});

test('a folder chosen by its button adds the files in it by their paths', async () => {
  const folder = join(scratch, 'Weather');
  mkdirSync(join(folder, 'north'), { recursive: true });
  writeFileSync(join(folder, 'north', 'a.wth'), marked(1));
  writeFileSync(join(folder, 'c.wth'), marked(2));
  const { page, context } = await openPage(browser, server.url, { viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true });
  const button = page.getByText('Choose a folder', { exact: true });
  assert.ok(await button.isVisible());
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button.tap()]);
  await chooser.setFiles(folder);
  await page.waitForFunction(() => document.querySelectorAll('#files-table tbody tr').length === 2);
  await settled(page);
  assert.deepEqual((await rows(page).getByRole('rowheader').locator('.name').allTextContents()).sort(), ['Weather/c.wth', 'Weather/north/a.wth']);
  assert.equal(await status(page).textContent(), '2 files added.');
  await context.close();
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
      return (e.matches('.remove') ? '' : e.id) || e.ariaLabel || e.textContent.trim() || e.tagName;
    }));
  }
  assert.deepEqual(reached.slice(0, 4), ['files', 'folder', 'clear', 'layout'], reached.join(' | '));
  assert.equal(reached[9], 'report', `the list's CSV after the list: ${reached.join(' | ')}`);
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
