// kelbar.html's download arrives whatever the batch's size: where the browser lets the page write a
// file or into a folder the person picks, it is written there (the pickers stand-ins here, holding
// what they are given as the File System Access API does); elsewhere it comes in parts, each a zip of
// its own below the size the browser surely takes (set low here), said before the first is saved.
// Until it is written, or every part was offered, Clear all asks first.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import { unzipSync } from 'fflate';

import { openPage, pagePath } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cli, convertTo, download, downloadLink, file, marked, rows, settled, status } from './steps.mjs';
import { rawZip } from './zips.mjs';


const axeSource = readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
const names = ['a.wth', 'b.wth', 'c.wth', 'd.wth', 'e.wth'];
const files = () => names.map((name, k) => file(name, marked(k + 1)));
// A byte less than the zip of three outputs (local headers and directory records of names of 5
// bytes, the end record): two outputs go in each part.
const limit = 3 * (30 + 5 + cli(marked(1), 1, 3).length) + 3 * (46 + 5) + 22 - 1;

// The questions the page asks, each declined.
function questions(page) {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    dialog.dismiss();
  });
  return asked;
}

// Clear all pressed: whether it asked first (declined, the list stays).
async function clearAsks(page, asked) {
  const before = asked.length;
  await page.getByRole('button', { name: 'Clear all' }).click();
  await settled(page);
  return asked.length > before;
}

describe('the download arrives whatever its size', () => {
  test('without a way to write files, a batch past the limit comes in parts, each a whole zip below it, said first; saved once every part was offered', async () => {
    const { page, context } = await openPage(browser, server.url, {}, `window.kelbarPartLimit = ${limit};`);
    const asked = questions(page);
    await add(page, files());
    await convertTo(page, 3);
    assert.equal(await status(page).textContent(), '5 converted. The download comes in 3 parts, each a zip archive of its own below 454 KB, since this browser may refuse one file as large as 756 KB: download each of them.');
    const got = {};
    for (let k = 1; k <= 3; ++k) {
      assert.match(await downloadLink(page).textContent(), new RegExp(`^Download part ${k} of 3 kelbar-layout3-part${k}-of-3\\.zip \\(\\d+ KB\\)$`));
      assert.equal(await clearAsks(page, asked), true, `part ${k} not yet offered: Clear all asks`);
      const part = await download(page);
      assert.equal(part.name, `kelbar-layout3-part${k}-of-3.zip`);
      assert.ok(part.bytes.length <= limit, `part ${k}: ${part.bytes.length} bytes`);
      Object.assign(got, unzipSync(new Uint8Array(part.bytes)));
      const said = k < 3 ? `Part ${k} of 3 offered: kelbar-layout3-part${k}-of-3.zip. Download part ${k + 1} next.` : 'All 3 parts offered: the last is kelbar-layout3-part3-of-3.zip.';
      await page.waitForFunction((said) => document.querySelector('[role="status"]').textContent === said, said, { timeout: 10000 });
    }
    assert.deepEqual(Object.keys(got), names);
    for (const [k, name] of names.entries()) assert.ok(Buffer.from(got[name]).equals(cli(marked(k + 1), 1, 3)), name);
    assert.equal(await clearAsks(page, asked), false, 'every part offered: nothing is lost');
    assert.equal(await rows(page).count(), 0);
    await context.close();
  });

  test('where the page may write a file, a batch past the limit lets its outputs go as converted and makes each again as it writes it into the file picked; saved once the write finished', async () => {
    const { page, context } = await openPage(browser, server.url, {}, `window.kelbarPartLimit = ${limit};
      window.writes = [];
      window.picked = [];
      window.showSaveFilePicker = async ({ suggestedName }) => {
        window.picked.push(suggestedName);
        if (window.picked.length === 1) throw new DOMException('The user aborted a request.', 'AbortError');
        return { name: 'stations.zip', getFile: async () => new Blob(window.writes), createWritable: async () => ({
          write: async (data) => window.writes.push(new Uint8Array(await new Blob([data]).arrayBuffer())),
          close: () => new Promise((resolve) => (window.finishWrite = resolve)),
          abort: async () => {},
        }) };
      };`);
    const asked = questions(page);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await add(page, files());
    await convertTo(page, 3);
    assert.equal(await status(page).textContent(), '5 converted. They are more than the browser surely holds at once: Download makes each again as it writes it into the file you pick.');
    assert.match(await downloadLink(page).textContent(), /^Download kelbar-layout3\.zip \(756 KB\)$/);

    await downloadLink(page).click();
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.startsWith('Nothing was saved'));
    assert.equal(await status(page).textContent(), 'Nothing was saved: no file was chosen.');
    assert.equal(await clearAsks(page, asked), true, 'the picker cancelled: nothing is saved');

    await downloadLink(page).click();
    await page.waitForFunction(() => window.finishWrite);
    assert.equal(await status(page).textContent(), 'Saving stations.zip…');
    assert.equal(await clearAsks(page, asked), true, 'the write not yet finished: Clear all asks');
    await page.evaluate(() => window.finishWrite());
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.startsWith('Saved'));
    assert.equal(await status(page).textContent(), 'Saved stations.zip (756 KB): 5 files.');
    assert.deepEqual(await page.evaluate(() => window.picked), ['kelbar-layout3.zip', 'kelbar-layout3.zip']);
    const written = Buffer.from(await page.evaluate(async () => [...new Uint8Array(await new Blob(window.writes).arrayBuffer())]));
    const got = unzipSync(new Uint8Array(written));
    assert.deepEqual(Object.keys(got), names);
    for (const [k, name] of names.entries()) assert.ok(Buffer.from(got[name]).equals(cli(marked(k + 1), 1, 3)), name);
    assert.equal(downloads, 0, 'written, not downloaded');
    assert.equal(await clearAsks(page, asked), false, 'written: nothing is lost');
    assert.equal(await rows(page).count(), 0);
    await context.close();
  });

  test('a file that does not hold all that was written to it is not counted as saved', async () => {
    // The browser's writes that end without an error but leave the file short, as where what is
    // written could not be read.
    const { page, context } = await openPage(browser, server.url, {}, `window.showSaveFilePicker = async () => ({ name: 'short.zip',
      getFile: async () => new Blob(['PK']),
      createWritable: async () => ({ write: async () => {}, close: async () => {}, abort: async () => {} }) });`);
    const asked = questions(page);
    await add(page, files().slice(0, 2));
    await convertTo(page, 3);
    await downloadLink(page).click();
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.includes('could not be written'));
    assert.equal(await status(page).textContent(), 'short.zip could not be written (it holds 2 bytes of 303 KB), so nothing counts as saved. Download tries again.');
    assert.equal(await clearAsks(page, asked), true);
    await context.close();
  });

  test('into a folder picked, each output under its own path, and never over a file already there', async () => {
    const { page, context } = await openPage(browser, server.url, {}, `{
      class FakeFile {
        kind = 'file';
        constructor(name, data = null) { this.name = name; this.data = data; }
        async createWritable() {
          const pieces = [];
          return { write: async (data) => pieces.push(data), close: async () => (this.data = new Uint8Array(await new Blob(pieces).arrayBuffer())) };
        }
      }
      class FakeFolder {
        kind = 'directory';
        entries = new Map();
        constructor(name) { this.name = name; }
        async #get(name, Kind, create) {
          const there = this.entries.get(name);
          if (there && !(there instanceof Kind)) throw new DOMException('', 'TypeMismatchError');
          if (there) return there;
          if (!create) throw new DOMException('', 'NotFoundError');
          this.entries.set(name, new Kind(name));
          return this.entries.get(name);
        }
        getDirectoryHandle(name, { create = false } = {}) { return this.#get(name, FakeFolder, create); }
        getFileHandle(name, { create = false } = {}) { return this.#get(name, FakeFile, create); }
      }
      const used = new FakeFolder('weather');
      used.entries.set('b.wth', new FakeFile('b.wth', new TextEncoder().encode('mine')));
      used.entries.set('north', new FakeFolder('north'));
      used.entries.get('north').entries.set('e.wth', new FakeFile('e.wth', new TextEncoder().encode('theirs')));
      const folders = [used, new FakeFolder('fresh')];
      window.showDirectoryPicker = async () => folders.shift();
      // Every file under a folder: [path, its bytes].
      window.tree = (folder = used, at = '') => [...folder.entries].flatMap(([name, e]) => e.kind === 'file' ? [[at + name, [...e.data]]] : window.tree(e, at + name + '/'));
      window.fresh = folders[1];
    }`);
    const asked = questions(page);
    await add(page, [...files().slice(0, 3), file('stations.zip', rawZip([{ name: Buffer.from('north/d.wth'), data: marked(4) }, { name: Buffer.from('north/e.wth'), data: marked(5) }]))]);
    await convertTo(page, 3);
    const save = page.getByRole('button', { name: 'Save into a folder…' });
    await save.click();
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.startsWith('Saved'));
    assert.equal(await status(page).textContent(), 'Saved 3 files into weather. Not written, since weather holds files of their name already, which stay as they are: b.wth, north/e.wth. Those are not saved yet: choose another folder, or Download.');
    const expected = (path) => cli(marked(names.indexOf(path.replace('north/', '')) + 1), 1, 3);
    const used = new Map((await page.evaluate(() => window.tree())).map(([path, bytes]) => [path, Buffer.from(bytes)]));
    assert.deepEqual([...used.keys()].sort(), ['a.wth', 'b.wth', 'c.wth', 'north/d.wth', 'north/e.wth']);
    assert.equal(used.get('b.wth').toString(), 'mine');
    assert.equal(used.get('north/e.wth').toString(), 'theirs');
    for (const path of ['a.wth', 'c.wth', 'north/d.wth']) assert.ok(used.get(path).equals(expected(path)), path);
    assert.equal(await clearAsks(page, asked), true, 'two outputs not written: Clear all asks');

    await save.click();
    await page.waitForFunction(() => document.querySelector('[role="status"]').textContent.startsWith('Saved 5'));
    assert.equal(await status(page).textContent(), 'Saved 5 files into fresh.');
    const fresh = await page.evaluate(() => window.tree(window.fresh));
    assert.deepEqual(fresh.map(([path]) => path), ['a.wth', 'b.wth', 'c.wth', 'north/d.wth', 'north/e.wth']);
    for (const [path, bytes] of fresh) assert.ok(Buffer.from(bytes).equals(expected(path)), path);
    assert.equal(await clearAsks(page, asked), false, 'all written: nothing is lost');
    await context.close();
  });

  test('the download\'s controls by their names, and axe finds nothing, with the pickers and in parts, light and dark, 1280 and 360 px; screenshots', async () => {
    const pickers = `window.showSaveFilePicker = async () => { throw new DOMException('', 'AbortError'); };
      window.showDirectoryPicker = window.showSaveFilePicker;`;
    for (const [state, init] of [['pickers', pickers], ['parts', `window.kelbarPartLimit = ${limit};`]]) {
      for (const width of [1280, 360]) {
        for (const colorScheme of ['light', 'dark']) {
          const said = `${state}, ${width} px, ${colorScheme}`;
          const phone = width < 600 ? { hasTouch: true, isMobile: true } : {};
          const { page, context } = await openPage(browser, server.url, { viewport: { width, height: 740 }, colorScheme, ...phone }, init);
          await add(page, files());
          await convertTo(page, 3);
          assert.match(await downloadLink(page).textContent(), state === 'parts' ? /^Download part 1 of 3 / : /^Download kelbar-layout3\.zip /, said);
          assert.equal(await page.getByRole('button', { name: 'Save into a folder…' }).count(), state === 'pickers' ? 1 : 0, said);
          const outside = await page.evaluate(() => [...document.querySelectorAll('.bar .button:not([hidden])')]
            .filter((e) => e.getBoundingClientRect().right > document.documentElement.clientWidth || e.scrollWidth > e.clientWidth).map((e) => e.textContent));
          assert.deepEqual(outside, [], `${said}: every control whole on the screen`);
          if (!phone.isMobile) await page.mouse.move(0, 0);
          await page.addScriptTag({ content: axeSource });
          const result = await page.evaluate(() => axe.run());  // eslint-disable-line no-undef
          assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target).join(' ')})`), [], said);
          await page.setViewportSize({ width, height: await page.evaluate(() => document.documentElement.scrollHeight) });
          await page.evaluate(() => window.scrollTo(0, 0));
          await page.screenshot({ path: join(dirname(pagePath), `kelbar-download-${state}-${width}-${colorScheme}.png`) });
          await context.close();
        }
      }
    }
  });
});
