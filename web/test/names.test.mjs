// The page's pure modules, without a browser: names, verdicts, file kinds, the CSV report, and the
// zip archives read and written.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { unzipSync, zipSync } from 'fflate';

import { entryRefusal, readArchive, zipEntry, ZipWriter } from '../src/archive.js';
import { fileKind } from '../src/kinds.js';
import { layoutBuilds, layoutNames, outputNames, sizeText } from '../src/names.js';
import { csvReport } from '../src/report.js';
import { Selection } from '../src/selection.js';
import { convertBlocked, outcomeOf, summaryText, verdictOf } from '../src/verdicts.js';

globalThis.fflate = { unzipSync };
// The names the page has from kelbar's core (the page tests see them there).
Object.assign(layoutNames, { 1: 'Liant/RM', 2: 'Microway', 3: 'Microsoft', 4: 'Lahey' });

test('output names say the layout, keep their folder and never collide, letter case ignored', () => {
  assert.deepEqual(outputNames(['EUGENE 1987.WTH', 'a.wth', 'A.WTH', 'a.wth', 'noext', '.hidden', 'north.v2/x', 'north/a.wth'], 3), [
    'EUGENE 1987-layout3.WTH', 'a-layout3.wth', 'A-layout3 (2).WTH', 'a-layout3 (3).wth', 'noext-layout3.wth',
    '.hidden-layout3.wth', 'north.v2/x-layout3.wth', 'north/a-layout3.wth',
  ]);
  assert.deepEqual(outputNames(['x-layout3.wth', 'x.wth'], 3), ['x-layout3-layout3.wth', 'x-layout3.wth']);
});

test('the builds of each layout come from the usage text, continuation lines included', () => {
  const usage = ' useage: KELBAR type1 infile type2 outfile\n         type1,2 is 1 for A - liant/RM FTN\n' +
    '                    2 for B - Microway FTN\n                      or C, D QEB-2\n                    3 for E\n' +
    '                    4 for F  - lahey FTN\n         infile is existing QEB-2/micro-TELMOR weather file\n';
  assert.deepEqual(layoutBuilds(usage), { 1: ['A - liant/RM FTN'], 2: ['B - Microway FTN', 'C, D QEB-2'], 3: ['E'], 4: ['F  - lahey FTN'] });
});

test('file kinds from the first bytes', () => {
  const cases = [[[], 'empty'], [[0x89, 0x50, 0x4e, 0x47], 'png'], [[0xff, 0xd8, 0xff, 0xdb], 'jpeg'], [[...Buffer.from('%PDF-')], 'pdf'],
    [[0x1f, 0x8b, 8], 'gzip'], [[0x50, 0x4b, 3, 4], 'zip'], [[...Buffer.from('Größe\tx\r\n')], 'text'], [[0x40, 0x18, 0, 0], null],
    [[0xc3], 'text'] /* a character cut at the end of the sample */, [[0xff, 0xfe, 0x41], null]];
  for (const [bytes, kind] of cases) assert.equal(fileKind(new Uint8Array(bytes)), kind, bytes.join(' '));
});

test('verdicts, outcomes, summary and the reason Convert waits, from one record per file', () => {
  const whole = { size: 148992, inspection: { whole: 1, leadMatch: 1, goesOn: false, header: {} } };
  const cut = { size: 80000, inspection: { whole: null, leadMatch: 2, failedRecord: 13, faultKind: 'markerMismatch' } };
  const text = { size: 10, kind: 'text', inspection: { leadBytes: '68 65 6C 6C' } };
  const big = { size: 200e6 };
  const limit = 16 << 20;
  assert.deepEqual(verdictOf(whole, null, limit), { state: 'ready', badge: 'Ready', sentence: 'Layout 1 (Liant/RM), 24 whole records: ready to convert.', from: 1 });
  assert.equal(verdictOf(whole, 1, limit).badge, 'Already in layout 1');
  assert.equal(verdictOf(cut, 3, limit).sentence, 'It starts as layout 2 (Microway), but record 13 is damaged: its length markers do not match the layout. Copy it again from its source.');
  assert.equal(verdictOf(text, 3, limit).badge, 'Not a weather file');
  assert.equal(verdictOf(big, 3, limit).sentence, 'At 200 MB it is far larger than a weather file (about 150 KB), so it was not read. Choose the weather file itself.');
  const after = (kind, bytes) => verdictOf({ size: 150000, inspection: { whole: 3, goesOn: true, after: { kind, bytes } } }, 1, limit).sentence;
  assert.equal(after('cutRecord', 5000), 'Layout 3 (Microsoft), 24 whole records: ready to convert. After the 24th record come 5,000 bytes: a further record, cut short, which a conversion leaves out.');
  assert.equal(after('afterEndMarker', 1), 'Layout 3 (Microsoft), 24 whole records: ready to convert. The end marker is followed by 1 byte more; a conversion leaves them out.');
  assert.equal(after('nothing', 0), 'Layout 3 (Microsoft), 24 whole records: ready to convert.');

  const ready = verdictOf(whole, 3, limit);
  assert.equal(outcomeOf(ready, { offered: true }, 3, 'a-layout3.wth').sentence, 'Converted as a-layout3.wth · checked: layout 3, 24 whole records.');
  assert.equal(outcomeOf(ready, { offered: false, status: 0, checkText: 'record 2 fails' }, 3, 'a').state, 'failed');
  const damaged = verdictOf(cut, 3, limit);
  assert.equal(outcomeOf(damaged, { offered: false, status: 2, console: 'Error in record 13' }, 3), damaged, 'the same words as the row');

  const all = [ready, damaged, verdictOf(text, 3, limit), verdictOf(whole, 1, limit)];
  assert.equal(summaryText(all, 3), '1 ready · 1 already in layout 3 · 1 damaged · 1 not a weather file');
  assert.equal(convertBlocked([], 3), 'Add weather files to convert.');
  assert.equal(convertBlocked(all, null), 'Choose the layout your QEB-2 build reads.');
  assert.equal(convertBlocked([damaged], 3), 'No file here can be converted to layout 3: 1 damaged.');
  assert.equal(convertBlocked(all, 3), '');
  assert.equal(sizeText(999), '999 bytes');
  assert.equal(sizeText(151154), '151 KB');
});

test('an exact duplicate is not added twice; the same name with other bytes is', () => {
  const list = new Selection();
  assert.ok(list.add({ id: 1, name: 'a.wth', size: 3, crc: 7 }));
  assert.ok(!list.add({ id: 2, name: 'a.wth', size: 3, crc: 7 }));
  assert.ok(list.add({ id: 3, name: 'a.wth', size: 3, crc: 8 }));
  assert.ok(list.add({ id: 4, name: 'b.wth', size: 3, crc: 7 }));
  assert.equal(list.remove(3).id, 3);
  assert.deepEqual(list.files.map((f) => f.id), [1, 4]);
});

test('the CSV report quotes what needs quoting', () => {
  const csv = csvReport([{ name: 'a,"b".wth', inputLayout: 2, verdict: { badge: 'Ready', sentence: 'x' }, header: { name: 'EUGENE  ', year: '1987' } }]);
  assert.equal(csv.split('\r\n')[1], '"a,""b"".wth",2 Microway,Ready,x,,EUGENE,1987,,,,');
  const formula = csvReport([{ name: '=HYPERLINK("x").wth', verdict: { badge: 'Ready', sentence: '@x' }, header: { latitude: -122.43 } }]);
  assert.equal(formula.split('\r\n')[1], `"'=HYPERLINK(""x"").wth",,Ready,'@x,,,,-122.43,,,`);
});

test('archives: entries read with their paths, escapes and nested archives refused, written archives read back', async () => {
  const inner = zipSync({ 'x.wth': new Uint8Array([1]) });
  const read = readArchive(zipSync({ 'a/b.wth': new Uint8Array([1, 2]), 'a/': new Uint8Array(), '../up.wth': new Uint8Array([3]),
    'C:/win.wth': new Uint8Array([4]), 'a\\..\\..\\w.wth': new Uint8Array([5]), 'in.zip': inner, 'in.wth': inner }), 1000);
  assert.deepEqual(read.map((e) => [e.path, e.bytes ? [...e.bytes] : e.refusal.split(' ').slice(1, 4).join(' ')]), [
    ['a/b.wth', [1, 2]], ['../up.wth', 'points outside the'], ['C:/win.wth', 'is an absolute'],
    ['a\\..\\..\\w.wth', 'points outside the'], ['in.zip', 'is an archive'], ['in.wth', 'is an archive']]);
  assert.equal(entryRefusal('big.wth', 10, 11), '"big.wth" is far larger than a weather file, so it was not unpacked.');

  const writer = new ZipWriter();
  const one = zipEntry('north/a.wth', new Uint8Array([1, 2, 3]), 0x55bc801d);
  const two = zipEntry('süd/b.wth', new Uint8Array(70000).fill(9), 0xdeadbeef);
  writer.add(one.fields);
  writer.add(two.fields);
  writer.addPart(new Blob([one.entry, two.entry]));
  const zip = new Uint8Array(await writer.finish().arrayBuffer());
  const back = unzipSync(zip);
  assert.deepEqual(Object.keys(back), ['north/a.wth', 'süd/b.wth']);
  assert.deepEqual([...back['north/a.wth']], [1, 2, 3]);
  assert.equal(back['süd/b.wth'].length, 70000);
  const single = new ZipWriter();
  single.add(one.fields);
  single.addPart(new Blob([one.entry]));
  assert.deepEqual([...new Uint8Array(await single.firstFile().arrayBuffer())], [1, 2, 3]);
});
