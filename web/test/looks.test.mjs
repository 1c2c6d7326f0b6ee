// kelbar.html looks right and is accessible, in light and dark, at 1280, 360 and 320 px with touch:
// axe finds nothing, touch targets and option labels fit, names break only where they may, nothing
// overflows, and loading it over HTTP or from file:// gives no message, error or request.
// Screenshots are left beside the page for people to look at.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { zipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, cut13, downloadLink, file, layoutChoice, marked, row, rows, sample,
  strayRequests } from './steps.mjs';

const axeSource = readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
const shots = dirname(pagePath);

describe('looks and access', () => {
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
        await row(page, 'cut.wth').getByRole('button', { name: /^Details of .*: what kelbar printed$/ }).click();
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

  test('a button looks hovered only under a pointer that hovers: on a touch screen none stays so where the finger last was, in light and dark', async () => {
    for (const [width, touch] of [[360, true], [1280, false]]) {
      for (const colorScheme of ['light', 'dark']) {
        const phone = touch ? { hasTouch: true, isMobile: true } : {};
        const { page, context } = await openPage(browser, server.url, { viewport: { width, height: 740 }, colorScheme, ...phone });
        await add(page, [file('EUGENE 1987.wth', sample)]);
        for (const control of [page.getByRole('button', { name: 'Save the list as CSV' }), page.getByText('Choose weather files', { exact: true })]) {
          const look = () => control.evaluate((e) => `${getComputedStyle(e).backgroundColor} ${getComputedStyle(e).filter}`);
          const untouched = await look();
          await control.hover();
          const said = `${width} px, ${colorScheme}: ${await control.textContent()}`;
          if (touch) assert.equal(await look(), untouched, said);
          else assert.notEqual(await look(), untouched, said);
        }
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
      const targets = [...await page.getByRole('button', { name: /^Remove / }).all(), ...await page.getByRole('button', { name: /^Details of .*: what kelbar printed$/ }).all()];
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
});
