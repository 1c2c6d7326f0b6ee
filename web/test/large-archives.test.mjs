// The page's zip downloads past the classic zip limits, read by Python's zipfile: more than 65,535
// entries, entries and a central directory past 4 GiB, entries of 4 GiB and more (zip64 records
// and extra fields), and archives within the limits written as they always were. The gigabytes are
// holes in sparse files: the archive's parts are laid out from the entries' sizes, and only their
// headers and small entries' bytes are written.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readSync, rmSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import zlib from 'node:zlib';

import { archiveEntries, entryHeaders, zipArchive, zipEntry, zipParts, zipSize } from '../src/archive.js';

const scratch = mkdtempSync(join(tmpdir(), 'kelbar-zips-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const date = new Date(2024, 2, 5, 6, 7, 8);
const GiB = 2 ** 30;

// What Python's zipfile reads of the archive: its end (whether it found zip64 end records, the
// entry count, the directory's size and offset), and each entry's name, offset, sizes, version
// needed, extra field, and its bytes (as Latin-1) when asked for, else null. With all read, it
// checks every entry's CRC first.
function python(path, readAll, toRead = []) {
  const script = `
import json, sys, zipfile
with open(sys.argv[1], "rb") as f:
    end = zipfile._EndRecData(f)
with zipfile.ZipFile(sys.argv[1]) as z:
    readAll, toRead = sys.argv[2] == "all", set(json.loads(sys.argv[3]))
    print(json.dumps({"bad": z.testzip() if readAll else None,
        "end": [end[0] == zipfile.stringEndArchive64, end[4], end[5], end[6]],
        "entries": [[i.filename, i.header_offset, i.file_size, i.compress_size, i.extract_version, i.extra.hex(),
            z.read(i).decode("latin-1") if readAll or i.filename in toRead else None] for i in z.infolist()]}))
`;
  return JSON.parse(execFileSync('python3', ['-c', script, path, readAll ? 'all' : 'some', JSON.stringify(toRead)], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

test('an archive within the classic limits is written byte for byte as before zip64: no zip64 record, version 2.0 (a name beyond ASCII with its Unicode path field)', async () => {
  const entries = [['north/EUGENE.WTH', 'Eugene'], ['süd/Zürich.wth', 'Zürich'], ['c.wth', '']]
    .map(([path, text]) => zipEntry(path, Buffer.from(text), zlib.crc32(text), date));
  const zip = Buffer.from(await zipArchive(entries).arrayBuffer());
  assert.equal(zip.length, 387);
  assert.equal(zipSize(entries), 387);
  assert.equal(createHash('sha256').update(zip).digest('hex'), 'b4a7639f56131d867821f023d444659a549fcf988fe21a740b1da181fa3c6fdb');
});

test('65,535 entries and more: zip64 end records, the classic one saying 0xFFFF; one fewer, none', { timeout: 300000 }, async () => {
  for (const [count, zip64] of [[65534, false], [65535, true], [65536, true]]) {
    const texts = Array.from({ length: count }, (_, k) => `entry ${k}`);
    const entries = texts.map((text, k) => zipEntry(`d${k % 7}/${k}.wth`, Buffer.from(text), zlib.crc32(text), date));
    const blob = zipArchive(entries);
    const zip = Buffer.from(await blob.arrayBuffer());
    assert.equal(zipSize(entries), zip.length, `${count}: the size offered is the archive's`);
    const path = join(scratch, `count${count}.zip`);
    writeFileSync(path, zip);
    const read = python(path, true);
    assert.equal(read.bad, null, `${count}: every CRC holds`);
    assert.deepEqual(read.end.slice(0, 2), [zip64, count], `${count}: the end records`);
    assert.equal(zip.readUInt16LE(zip.length - 12), Math.min(count, 0xffff), `${count}: the classic end record's count`);
    assert.equal(read.entries.length, count);
    const wrong = read.entries.findIndex(([name, , size, , version, extra, text], k) =>
      name !== `d${k % 7}/${k}.wth` || text !== texts[k] || size !== texts[k].length || version !== 20 || extra !== '');
    assert.equal(wrong, -1, `${count}: every entry named and holding its bytes, in order, as a classic one`);
    // The page reads its own download back, as when it is chosen again.
    let seen = 0;
    for await (const e of archiveEntries(blob, 1 << 20)) assert.equal(Buffer.from(e.bytes).toString(), texts[seen++]);
    assert.equal(seen, count, `${count}: read back by the page`);
  }
});

// A zip archive written into a sparse file: each entry [path, text] with its bytes, or [path, size]
// for one of size zero bytes left as a hole (its CRC not theirs: they are never read). Returns the
// archive's path, where each entry and the central directory were written, and the size offered.
function sparseZip(name, planned) {
  const entries = planned.map(([path, content]) => {
    const bytes = typeof content === 'string' ? Buffer.from(content, 'latin1') : null;
    const { head, fields } = entryHeaders(path, bytes?.length ?? content, bytes ? zlib.crc32(bytes) : 0, date);
    return { blob: { head, bytes, size: fields.length }, fields };
  });
  const path = join(scratch, name), fd = openSync(path, 'w'), offsets = [];
  let at = 0, centralAt = -1;
  for (const part of zipParts(entries)) {
    if (part instanceof Uint8Array) {
      if (centralAt < 0) centralAt = at;
      writeSync(fd, part, 0, part.length, at);
    } else {
      offsets.push(at);
      writeSync(fd, part.head, 0, part.head.length, at);
      if (part.bytes) writeSync(fd, part.bytes, 0, part.bytes.length, at + part.head.length);
    }
    at += part.size ?? part.length;
  }
  closeSync(fd);
  return { path, offsets, centralAt, size: zipSize(entries) };
}

// Bytes of a file: length of them from at.
function bytesOf(path, at, length) {
  const bytes = new Uint8Array(Math.max(0, length)), fd = openSync(path, 'r');
  readSync(fd, bytes, 0, bytes.length, at);
  closeSync(fd);
  return bytes;
}

// A file as the page reads a chosen one, its size and its slices' bytes (Node's openAsBlob gives the
// size of a file past 4 GiB modulo 2 ** 32).
function chosenFile(path) {
  const size = statSync(path).size;
  return { size, slice: (from, to) => ({ arrayBuffer: async () => bytesOf(path, from, Math.min(to, size) - from).buffer }) };
}

// The size of a hole entry that makes the next entry start at `to`, when it starts at `from`.
const filling = (path, from, to) => to - from - entryHeaders(path, 0, 0).head.length;

test('entries and a central directory past 4 GiB, and entries of 4 GiB and more: zip64 fields where they are needed, only there', { timeout: 120000 }, async () => {
  const first = ['first.wth', 'abc'], firstLength = 30 + 9 + 3;
  // [what, entries, the entries whose central record needs zip64 (by name), whether the end does]
  const cases = [
    ['an entry at 4 GiB less 2 bytes fits; the next past 4 GiB does not, nor the directory',
      [first, ['fill.wth', filling('fill.wth', firstLength, 0xfffffffe)], ['edge.wth', 'edge'], ['after.wth', 'after']], ['after.wth'], true],
    ['an entry at 4 GiB less 1 byte, the most, which means zip64',
      [first, ['fill.wth', filling('fill.wth', firstLength, 0xffffffff)], ['edge.wth', 'edge']], ['edge.wth'], true],
    ['a directory at 4 GiB less 2 bytes: the archive is larger than 4 GiB, but its end is classic',
      [first, ['fill.wth', filling('fill.wth', firstLength, 0xfffffffe - 30 - 8 - 4)], ['last.wth', 'last']], [], false],
    ['entries of 4 GiB less 2 bytes (fits), less 1 byte (the most) and 6 GiB, each followed by a small one',
      [first, ['fits.wth', 0xfffffffe], ['a.wth', 'A'], ['most.wth', 0xffffffff], ['b.wth', 'B'], ['six.wth', 6 * GiB], ['c.wth', 'C']],
      ['a.wth', 'most.wth', 'b.wth', 'six.wth', 'c.wth'], true],
  ];
  for (const [what, planned, wide, zip64] of cases) {
    const { path, offsets, centralAt, size } = sparseZip(`${what.slice(0, 24).replace(/\W/g, '-')}.zip`, planned);
    assert.equal(statSync(path).size, size, `${what}: the size offered is the archive's`);
    assert.ok(statSync(path).blocks * 512 < 1 << 20, `${what}: the archive is sparse`);
    const small = planned.filter(([, content]) => typeof content === 'string');
    const read = python(path, false, small.map(([name]) => name));
    const sizeOf = (content) => (typeof content === 'string' ? content.length : content);
    assert.deepEqual(read.entries.map(([name, offset, entrySize, packed, , , text]) => [name, offset, entrySize, packed, text]),
      planned.map(([name, content], k) => [name, offsets[k], sizeOf(content), sizeOf(content), typeof content === 'string' ? content : null]), what);
    assert.deepEqual(read.entries.filter(([, , , , , extra]) => extra !== '').map(([name]) => name), wide, `${what}: zip64 extra fields`);
    assert.deepEqual(read.entries.filter(([, , , , version]) => version === 45).map(([name]) => name), wide, `${what}: version 4.5 needed`);
    assert.deepEqual(read.end, [zip64, planned.length, size - centralAt - 22 - (zip64 ? 76 : 0), centralAt], `${what}: the end records`);
    // The local header of an entry of 4 GiB or more: its sizes in a zip64 extra field, which Python's
    // reader passes over.
    for (const [k, [name, content]] of planned.entries()) {
      if (sizeOf(content) < 0xffffffff) continue;
      const head = Buffer.from(bytesOf(path, offsets[k], 30 + name.length + 20));
      assert.deepEqual([head.readUInt16LE(4), head.readUInt32LE(18), head.readUInt32LE(22), head.readUInt16LE(28), head.readUInt16LE(30 + name.length),
        head.readUInt16LE(32 + name.length), Number(head.readBigUInt64LE(34 + name.length)), Number(head.readBigUInt64LE(42 + name.length))],
      [45, 0xffffffff, 0xffffffff, 20, 1, 16, sizeOf(content), sizeOf(content)], `${what}: ${name}'s local header`);
    }
    // The page reads the archive back: the small entries, the holes refused for their size.
    const back = [];
    for await (const e of archiveEntries(chosenFile(path), 1 << 20)) back.push(e.bytes ? [e.path, Buffer.from(e.bytes).toString('latin1')] : [e.path]);
    assert.deepEqual(back, planned.map(([name, content]) => (typeof content === 'string' ? [name, content] : [name])), `${what}: read back by the page`);
  }
});
