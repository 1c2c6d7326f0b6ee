// What kelbar-inspect says of a file on kelbar.html is said under the file's own name, as
// kelbar-inspect says it of that file on disk, not under the name the core reads it by.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openPage } from './browser.mjs';
import { browser, server } from './session.mjs';
import { add, cut13, file, kelbar, row, sample, scratch } from './steps.mjs';

// kelbar-inspect beside kelbar, run on the file saved under its name.
function inspectOnDisk(name, bytes) {
  writeFileSync(join(scratch, name), bytes);
  try {
    return execFileSync(join(kelbar, '..', 'kelbar-inspect'), [name], { cwd: scratch, encoding: 'utf8', stdio: 'pipe' });
  } catch (failed) {
    return failed.stdout + failed.stderr;
  }
}

test("kelbar-inspect's words on the page name the file as kelbar-inspect does", async () => {
  const { page, context } = await openPage(browser, server.url);
  const files = [['sample1.wth', sample], ['cut.wth', cut13]];
  await add(page, files.map(([name, bytes]) => file(name, bytes)));
  for (const [name, bytes] of files) {
    const shown = row(page, name).getByRole('button', { name: `Details of ${name}`, exact: true });
    await shown.click();
    const said = await row(page, name).locator('pre').textContent();
    assert.ok(said.startsWith(`${name}: `), said);
    assert.equal(said, inspectOnDisk(name, bytes));
  }
  await context.close();
});
