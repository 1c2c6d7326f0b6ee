// An archive inside an archive is told by the same first bytes that make a chosen file a zip: the
// worker refuses the one and opens the other by these two tests, so they agree on every start.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { isArchive } from '../src/archive.js';
import { fileKind } from '../src/kinds.js';

test('an archive is what the file kinds call a zip, an empty one too', () => {
  const starts = [
    [0x50, 0x4b, 0x03, 0x04, 0x14, 0], // an entry's local header
    [0x50, 0x4b, 0x05, 0x06, 0, 0], // the end record alone: an archive with no entries
    [0x50, 0x4b, 0x01, 0x02], // a central directory header, which no archive starts with
    [0x50, 0x4b, 0x07, 0x08],
    [0x50, 0x4b],
    [0x1f, 0x8b, 0x08, 0],
    [0x40, 0x18, 0, 0],
    [],
  ];
  for (const start of starts) {
    const bytes = new Uint8Array(start);
    assert.equal(isArchive(bytes), fileKind(bytes) === 'zip', start.join(' '));
  }
  assert.equal(isArchive(new Uint8Array(starts[1])), true);
});
