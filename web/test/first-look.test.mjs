// What a person new to the page reads at first sight, at 1280 and 360 px, light and dark: the list's
// CSV is saved after the list and is never taken for the converted files; Convert done with still
// looks like a button; the summary stands once; reading names what it reads; the verdict has room;
// the focus ring shows against the primary button; the rows of an archive are headed by its name;
// a zip whose comment holds the end marker is not called damaged. Leaves screenshots in build-web/
// (or KELBAR_SHOTS): kelbar-first-look-WIDTH-SCHEME-{listed,converted}.png.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { zipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { browser, server } from './session.mjs';
import { rawZip } from './zips.mjs';
import { sizeText } from '../src/names.js';
import { add, convertButton, convertTo, cut13, file, layoutChoice, marked, row, rows, sample, settled, status, verdictTable }
  from './steps.mjs';


const shots = process.env.KELBAR_SHOTS ?? join(pagePath, '..');
mkdirSync(shots, { recursive: true });

// The contrast ratio of a CSS colour ("rgb(r, g, b)" or "rgba(r, g, b, a)") seen over an opaque
// one, as WCAG reckons it: a colour not wholly opaque is first laid over the other.
function contrast(front, back) {
  const [r0, g0, b0] = back.match(/[\d.]+/g).map(Number);
  const [r1, g1, b1, a = 1] = front.match(/[\d.]+/g).map(Number);
  const seen = [[r1, r0], [g1, g0], [b1, b0]].map(([f, b]) => f * a + b * (1 - a));
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [x, y] = [luminance(seen), luminance([r0, g0, b0])].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

const files = () => [file('EUGENE 1987.wth', sample), file('PORTLAND 1987.wth', marked(2)), file('cut.wth', cut13), file('notes.txt', 'hello\n')];
// The whole page, the window made as tall as it for the moment: a full-page capture would drop a
// touch screen's emulation while it draws.
const shoot = async (page, name) => {
  const size = page.viewportSize();
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.setViewportSize({ width: size.width, height: await page.evaluate(() => document.documentElement.scrollHeight) });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(shots, name) });
  await page.setViewportSize(size);
};

describe('what a first-time user reads', () => {
  for (const [width, height] of [[1280, 900], [360, 740]]) {
    for (const colorScheme of ['light', 'dark']) {
      test(`at ${width} px, ${colorScheme}: the CSV after the list, Convert still a button, the summary once, the verdict with room`, async () => {
        const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
        const { page, context, messages } = await openPage(browser, server.url, { viewport: { width, height }, colorScheme, ...phone });
        await add(page, files());
        await shoot(page, `kelbar-first-look-${width}-${colorScheme}-listed.png`);
        // Before Convert nothing offers to download, and the list's CSV comes after the list.
        assert.equal(await page.getByRole('link', { name: /download/i }).count(), 0);
        assert.equal(await page.getByRole('button', { name: /download/i }).count(), 0);
        const csv = page.getByRole('button', { name: 'Save the list as CSV' });
        const table = await page.getByRole('table').boundingBox(), csvBox = await csv.boundingBox();
        assert.ok(csvBox.y >= table.y + table.height, 'the CSV button is below the list');
        assert.ok(csvBox.y > (await convertButton(page).boundingBox()).y, 'and below Convert');

        await convertTo(page, 3);
        await shoot(page, `kelbar-first-look-${width}-${colorScheme}-converted.png`);
        // Convert, done with, keeps a button's shape beside the download.
        const look = await convertButton(page).evaluate((b) => {
          const s = getComputedStyle(b), bar = getComputedStyle(b.closest('.bar'));
          return { disabled: b.disabled, background: s.backgroundColor, bar: bar.backgroundColor, border: s.borderTopStyle, borderColor: s.borderTopColor };
        });
        assert.equal(look.disabled, true);
        assert.notEqual(look.border, 'none');
        assert.ok(contrast(look.borderColor, look.bar) >= 3, `its border shows: ${look.borderColor} on ${look.bar}`);
        // The summary is said once, in the status line.
        const said = await status(page).textContent();
        assert.equal(said, '2 converted · 1 damaged · 1 not a weather file');
        assert.equal(await page.locator('#tally').textContent(), '4 files in the list');
        // The verdict column has room: a converted row's sentence takes two lines at most, a damaged
        // file's long one three.
        if (width > 600) {
          for (const [name, most] of [['EUGENE 1987.wth', 2], ['cut.wth', 3]]) {
            const lines = await row(page, name).locator('.verdict p').evaluate((p) => p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight));
            assert.ok(lines <= most + 0.1, `${name}: ${lines} lines`);
          }
        }
        assert.deepEqual(messages, []);
        await context.close();
      });
    }
  }

  test('the focus ring around the primary buttons shows against them, in light and dark', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const { page, context } = await openPage(browser, server.url, { colorScheme });
      await add(page, [file('EUGENE 1987.wth', sample)]);
      await layoutChoice(page).selectOption('3');
      await settled(page);
      await layoutChoice(page).focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'convert');
      const ring = await convertButton(page).evaluate((b) => {
        const s = getComputedStyle(b), bar = getComputedStyle(b.closest('.bar'));
        return { outline: s.outlineColor, width: parseFloat(s.outlineWidth), button: s.backgroundColor, bar: bar.backgroundColor, gap: s.boxShadow };
      });
      assert.ok(ring.width >= 2, `${colorScheme}: the ring is ${ring.width} px`);
      assert.ok(contrast(ring.outline, ring.bar) >= 3, `${colorScheme}: the ring ${ring.outline} against the bar ${ring.bar}`);
      assert.notEqual(ring.outline, ring.button, `${colorScheme}: the ring is not the button's own colour`);
      const gap = ring.gap.match(/rgba?\([^)]*\)/)?.[0];
      assert.ok(gap && contrast(gap, ring.button) >= 3, `${colorScheme}: between ring and button a band that shows against the button (${ring.gap})`);
      await context.close();
    }
  });

  test('reading names the archive and its size, on the first screen of a phone', async () => {
    const { page, context } = await openPage(browser, server.url, { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
    await page.evaluate(() => {
      window.tallies = [];
      const tally = document.getElementById('tally');
      new MutationObserver(() => window.tallies.push({ text: tally.textContent, bottom: tally.getBoundingClientRect().bottom }))
        .observe(tally, { childList: true, characterData: true, subtree: true });
    });
    const entries = Object.fromEntries(Array.from({ length: 40 }, (_, n) => [`s${n}.wth`, [marked(n), { level: 0 }]]));
    const zip = zipSync(entries);
    await add(page, [file('stations.zip', zip)]);
    const tallies = await page.evaluate(() => window.tallies);
    const reading = tallies.find((t) => t.text.startsWith('Reading'));
    assert.ok(reading, JSON.stringify(tallies));
    assert.ok(reading.text.startsWith(`Reading stations.zip (${sizeText(zip.length)})…`), reading.text);
    assert.ok(reading.bottom <= 740, `the words stand on the first screen (${reading.bottom} px)`);
    await context.close();
  });

  test('the rows of one archive or folder are headed once by its name, a row chosen on its own by none', async () => {
    const { page, context } = await openPage(browser, server.url);
    const zip = rawZip([['north/a.wth', marked(1)], ['north/b.wth', marked(2)], ['notes.txt', Buffer.from('hello')]].map(([name, data]) => ({ name: Buffer.from(name), data })));
    await add(page, [file('EUGENE 1987.wth', sample), file('stations.zip', zip), file('SALEM.wth', marked(3))]);
    const captions = await rows(page).evaluateAll((trs) => trs.map((tr) => [tr.querySelector('th .name').textContent, getComputedStyle(tr, '::before').content]));
    assert.deepEqual(captions, [['EUGENE 1987.wth', 'none'], ['north/a.wth', '"stations.zip" / ""'], ['north/b.wth', 'none'], ['stations.zip', 'none'],
      ['SALEM.wth', 'none']]);
    await context.close();
  });

  test('a zip whose comment holds the end-of-archive marker is read whole, not called damaged', async () => {
    const { page, context } = await openPage(browser, server.url);
    const plain = rawZip([{ name: Buffer.from('a.wth'), data: marked(1) }, { name: Buffer.from('b.wth'), data: marked(2) }]);
    const comment = Buffer.concat([Buffer.from('Made on the station PC. '), Buffer.from([0x50, 0x4b, 5, 6]), Buffer.alloc(18)]);
    plain.writeUInt16LE(comment.length, plain.length - 2);
    await add(page, [file('commented.zip', Buffer.concat([plain, comment]))]);
    assert.deepEqual((await verdictTable(page)).map(([name, badge]) => [name, badge]), [['a.wth', '✓Ready'], ['b.wth', '✓Ready']]);
    await context.close();
  });
});
