// What the browser tests share: the command-line kelbar to compare with, the bundled sample and
// files made from it, and the steps a person takes on the page, by roles and names.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const root = new URL('../..', import.meta.url).pathname;
export const kelbar = process.env.KELBAR_BINARY ?? join(root, 'build', 'kelbar');
export const sample = readFileSync(process.env.KELBAR_SAMPLE ?? join(root, 'examples', 'sample1.wth'));
export const scratch = mkdtempSync(join(tmpdir(), 'kelbar-page-'));

// What the command-line kelbar makes of the bytes.
export function cli(bytes, from, to) {
  const input = join(scratch, 'cli-in.wth'), output = join(scratch, 'cli-out.wth');
  rmSync(output, { force: true });
  writeFileSync(input, bytes);
  execFileSync(kelbar, [String(from), input, String(to), output], { stdio: 'ignore' });
  return readFileSync(output);
}

// The sample with its own mark in record 24's body, so that no two outputs are alike.
export function marked(n) {
  const bytes = Buffer.from(sample);
  bytes.writeUInt16LE(n, 23 * 6208 + 4 + 6000);
  return bytes;
}

export const file = (name, bytes) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
export const cut13 = sample.subarray(0, 12 * 6208 + 3000);

// The page after the last change has been worked out and drawn.
export async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.busy === 'false' &&
    document.querySelector('#files-table tbody').dataset.drawing !== 'true', null, { timeout: 60000 });
}

export async function add(page, files) {
  await page.getByLabel('Choose weather files').setInputFiles(files);
  await settled(page);
}

export const rows = (page) => page.locator('#files-table tbody').getByRole('row');
export const row = (page, name) => rows(page).filter({ has: page.getByRole('rowheader', { name, exact: false }) });
// [name, badge, sentence] of each row, in the list's order.
export const verdictTable = (page) => rows(page).evaluateAll((trs) => trs.map((tr) => [
  tr.querySelector('th .name').textContent, tr.querySelector('.badge').textContent, tr.querySelector('.verdict p').textContent]));
export const status = (page) => page.getByRole('status');
// The focused control's name as these controls give it: their label when they have one, else their
// words.
export const focusedName = (page) => page.evaluate(() => document.activeElement.ariaLabel ?? document.activeElement.textContent.trim());
export const layoutChoice = (page) => page.getByLabel('Layout your QEB-2 build reads');
export const convertButton = (page) => page.getByRole('button', { name: 'Convert', exact: true });
export const downloadLink = (page) => page.getByRole('link', { name: /^Download / });

export async function convertTo(page, layout) {
  await layoutChoice(page).selectOption(String(layout));
  await convertButton(page).click();
  await settled(page);
}

export async function download(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), downloadLink(page).click()]);
  return { name: dl.suggestedFilename(), bytes: readFileSync(await dl.path()) };
}

// The requests a page made beyond itself and the blob URLs it makes of its own bytes: none is allowed.
export const strayRequests = (requests, pageUrl) => requests.filter((url) => url !== pageUrl && !url.startsWith('blob:'));

export const removeScratch = () => rmSync(scratch, { recursive: true, force: true });
