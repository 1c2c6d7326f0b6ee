// The page's pure modules, without a browser: names, verdicts, file kinds, the sentences that follow
// counts, the CSV report, and the zip archives read and written.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inflateSync, unzipSync, zipSync } from 'fflate';

import { archiveEntries, entryFile, entryName, entryRefusal, shown, zipArchive, zipEntry, zipSize } from '../src/archive.js';
import { fileKind } from '../src/kinds.js';
import { layoutBuilds, layoutLabel, layoutNames, sizeText } from '../src/names.js';
import { reportRow } from '../src/report.js';
import { Selection } from '../src/selection.js';
import { addedSentence, convertReason, droppingQuestion, removedSentence } from '../src/sentences.js';
import { rawZip } from './zips.mjs';
import { convertBlocked, summaryText, verdictOf } from '../src/verdicts.js';

// The names the page has from kelbar's core (the page tests see them there).
Object.assign(layoutNames, { 1: 'Liant/RM', 2: 'Microway', 3: 'Microsoft', 4: 'Lahey' });

test('the builds of each layout come from the usage text, continuation lines included', () => {
  const usage = ' useage: KELBAR type1 infile type2 outfile\n         type1,2 is 1 for A - liant/RM FTN\n' +
    '                    2 for B - Microway FTN\n                      or C, D QEB-2\n                    3 for E\n' +
    '                    4 for F  - lahey FTN\n         infile is existing QEB-2/micro-TELMOR weather file\n';
  assert.deepEqual(layoutBuilds(usage), { 1: ['A - liant/RM FTN'], 2: ['B - Microway FTN', 'C, D QEB-2'], 3: ['E'], 4: ['F  - lahey FTN'] });
  assert.deepEqual([1, 2, 3, 4].map(layoutLabel), ['Layout 1 (Liant/RM)', 'Layout 2 (Microway)', 'Layout 3 (Microsoft)', 'Layout 4 (Lahey)']);
});

test('file kinds from the first bytes', () => {
  const cases = [[[], 'empty'], [[0x89, 0x50, 0x4e, 0x47], 'png'], [[0xff, 0xd8, 0xff, 0xdb], 'jpeg'], [[...Buffer.from('%PDF-')], 'pdf'],
    [[0x1f, 0x8b, 8], 'gzip'], [[0x50, 0x4b, 3, 4], 'zip'], [[...Buffer.from('Größe\tx\r\n')], 'text'], [[0x40, 0x18, 0, 0], null],
    [[0xc3], 'text'] /* a character cut at the end of the sample */, [[0xff, 0xfe, 0x41], null]];
  for (const [bytes, kind] of cases) assert.equal(fileKind(new Uint8Array(bytes)), kind, bytes.join(' '));
});

test('verdicts from the core\'s words for the layout chosen, the page\'s own for file kinds; summary and the reason Convert waits', () => {
  const words = (state, badge, sentence) => ({ state, badge, sentence, leftOut: '', from: null });
  const ready = words('ready', 'Ready', 'Layout 1 (Liant/RM), all 24 records complete: ready to convert.');
  const already = words('already', 'Already in layout 1', 'It is already in layout 1 (Liant/RM): put in the download unchanged.');
  const whole = { inspection: { whole: 1, verdict: ready, already } };
  const text = { kind: 'text', inspection: { whole: null, verdict: words('notWeather', 'Not a weather file', 'Its first bytes (68 65 6C 6C) ...'), already: null } };
  const odd = { kind: null, inspection: text.inspection };
  const damaged = { inspection: { whole: null, verdict: words('damaged', 'Damaged', 'It starts as ...'), already: null } };
  assert.equal(verdictOf(whole, null), ready);
  assert.equal(verdictOf(whole, 3), ready);
  assert.equal(verdictOf(whole, 1), already);
  assert.equal(verdictOf(text, 3).sentence, 'This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads.');
  assert.equal(verdictOf(odd, 3).sentence, 'Its first bytes (68 65 6C 6C) ...');
  assert.equal(verdictOf({ refusal: 'no', archive: 'a.zip', inspection: null }, 3).state, 'refused', 'an archive\'s entry, not unpacked');
  assert.equal(verdictOf({ refusal: 'no', inspection: null }, 3).state, 'notOpened', 'a file chosen on its own, not opened');
  assert.deepEqual([0, 1, 3].map((read) => verdictOf({ archiveDamage: { read }, inspection: null }, 3).sentence), [
    'This zip archive is damaged or cut short, and none of its files could be read. Copy it again from its source.',
    'This zip archive is damaged or cut short. The file before the damage could be read and is listed here; what came after is lost. Copy the archive again from its source to have the rest.',
    'This zip archive is damaged or cut short. The 3 files before the damage could be read and are listed here; what came after is lost. Copy the archive again from its source to have the rest.']);

  const all = [ready, verdictOf(damaged, 3), verdictOf(text, 3), already, verdictOf(odd, 3)];
  assert.equal(summaryText(all), '1 ready · 1 already in layout 1 · 1 damaged · 2 not weather files');
  assert.equal(convertBlocked([], 3), 'Add weather files to convert.');
  assert.equal(convertBlocked(all, null), 'Choose the layout your QEB-2 build reads.');
  assert.equal(convertBlocked([already], 1), 'No file here can be converted to layout 1: 1 already in layout 1.');
  assert.equal(convertBlocked([already], 1, true), '', 'after Convert, a file already in the layout is put in the download');
  assert.equal(convertBlocked(all, 3), '');
  assert.equal(sizeText(999), '999 bytes');
  assert.equal(sizeText(151154), '151 KB');
});

test('the sentences that follow counts, for one and for many', () => {
  const system = 'that macOS or Windows made for %s own use (such as .DS_Store, ._ files, __MACOSX, Thumbs.db, desktop.ini)';
  for (const [counts, anyDone, said] of [
    [{ added: 1, duplicates: [], leftOut: 0 }, false, '1 file added.'],
    [{ added: 0, duplicates: ['a.wth'], leftOut: 1 }, true, `0 files added. a.wth is already in the list and was not added again. 1 file ${system.replace('%s', 'its')} was left out.`],
    [{ added: 2, duplicates: ['a.wth', 'b.wth'], leftOut: 3 }, true,
      `2 files added. 2 files are already in the list and were not added again. 3 files ${system.replace('%s', 'their')} were left out. Convert does what is new; what is done stays in the download.`],
  ]) assert.equal(addedSentence(counts, anyDone), said);

  for (const [facts, said] of [
    [{ busy: true, blocked: '', anyDone: false, ready: 2, same: 0, to: 3 }, ''],
    [{ busy: false, blocked: 'Add weather files to convert.', anyDone: false, ready: 0, same: 0, to: 3 }, 'Add weather files to convert.'],
    [{ busy: false, blocked: 'Everything in the list is done.', anyDone: true, ready: 0, same: 0, to: 3 }, ''],
    [{ busy: false, blocked: '', anyDone: false, ready: 1, same: 0, to: 4 }, '1 file will be converted to layout 4.'],
    [{ busy: false, blocked: '', anyDone: false, ready: 2, same: 1, to: 3 }, '2 files will be converted to layout 3, and 1 file already in it put in the download as it is.'],
    [{ busy: false, blocked: '', anyDone: true, ready: 0, same: 2, to: 3 }, '2 new files already in it put in the download as they are. What is done stays in the download.'],
  ]) assert.equal(convertReason(facts), said, JSON.stringify(facts));

  assert.equal(droppingQuestion(true, 'Clearing the list'), 'The conversion is still running. Clearing the list drops them. Go on?');
  assert.equal(droppingQuestion(false, 'Choosing no layout'), 'The converted files have not been downloaded yet. Choosing no layout drops them. Go on?');
  assert.equal(removedSentence('a.wth', false, null), 'Removed a.wth.');
  assert.equal(removedSentence('a.wth', true, 1), 'Removed a.wth. The download now holds 1 file.');
  assert.equal(removedSentence('a.wth', true, null), 'Removed a.wth. Nothing is left to download.');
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

test("a report row: a whole file's layout, none for a damaged one, whose header stays", () => {
  const header = { name: 'EUGENE', year: '1987', latitude: '-44.12', longitude: '1', timeZone: '8', fileType: 't' };
  const verdict = { badge: 'Converted', sentence: 'Done.' };
  assert.deepEqual(reportRow({ file: { name: 'a.wth', inspection: { whole: 2, leadMatch: 2, header } }, verdict, outputName: 'a.wth' }),
    { file: 'a.wth', inputLayout: 2, badge: 'Converted', details: 'Done.', outputFile: 'a.wth', header });
  assert.deepEqual(reportRow({ file: { name: 'cut.wth', inspection: { whole: null, leadMatch: 1, header } }, verdict, outputName: '' }),
    { file: 'cut.wth', inputLayout: 0, badge: 'Converted', details: 'Done.', outputFile: '', header });
  assert.deepEqual(reportRow({ file: { name: 'x', refusal: 'no' }, verdict }),
    { file: 'x', inputLayout: 0, badge: 'Converted', details: 'Done.', outputFile: '', header: null });
});

const listed = async (zip, limit = 1000) => {
  const found = [];
  for await (const e of archiveEntries(new Blob([zip]), limit)) {
    found.push(e.damaged !== undefined ? ['damaged after', e.damaged] : e.refusal ? [e.path, e.refusal] : e.leftOut ? [e.path, `"${e.path}" left out: ${e.leftOut}`]
      : [e.path, [...(e.method === 8 ? inflateSync(e.bytes) : e.bytes)]]);
  }
  return found;
};

test('names shown: the characters that reorder or break a line escaped by their UTF-8 bytes, their neighbours kept', () => {
  const steering = [0x061c, 0x200e, 0x200f, 0x2028, 0x2029, 0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2066, 0x2067, 0x2068, 0x2069];
  for (const code of steering) {
    const bytes = [...Buffer.from(String.fromCodePoint(code))].map((b) => `\\x${b.toString(16).toUpperCase()}`).join('');
    assert.equal(shown(`a${String.fromCodePoint(code)}b.wth`), `a${bytes}b.wth`, code.toString(16));
  }
  for (const code of [0x061b, 0x061d, 0x200d, 0x2010, 0x2027, 0x202f, 0x2065, 0x206a]) {
    assert.equal(shown(`a${String.fromCodePoint(code)}b.wth`), `a${String.fromCodePoint(code)}b.wth`, code.toString(16));
  }
  assert.equal(shown('x\u202ehtw.exe\x1b'), 'x\\xE2\\x80\\xAEhtw.exe\\x1B');
  assert.equal(shown(shown('x\u202e\x07')), shown('x\u202e\x07'), 'a name shown twice is shown the same');
});

test('archive entry names: UTF-8 when flagged or valid, else code page 437; control characters refused', async () => {
  assert.equal(entryName(Buffer.from('Grüße/été.wth')), 'Grüße/été.wth');
  assert.equal(entryName(Buffer.from([0x4d, 0x81, 0x6e, 0x63, 0x68, 0x65, 0x6e, 0x2e, 0x77, 0x74, 0x68])), 'München.wth');
  assert.equal(entryName(Buffer.from([0x80, 0x9b, 0xe1, 0xff])), 'Ç¢ß\u00a0');
  const zip = rawZip([
    { name: Buffer.from('Grüße/été.wth'), flags: 0x0800, data: Buffer.from([1]) },
    { name: Buffer.from('Zürich.wth'), data: Buffer.from([2]) },  // Info-ZIP: UTF-8, not flagged
    { name: Buffer.from([0x4d, 0x81, 0x6e, 0x63, 0x68, 0x65, 0x6e, 0x2e, 0x77, 0x74, 0x68]), data: Buffer.from([3]) },  // Windows: CP437
    { name: Buffer.from('bell\x07.wth'), data: Buffer.from([4]) },
    { name: Buffer.from('tab\there.wth'), flags: 0x0800, data: Buffer.from([5]) },
  ]);
  assert.deepEqual(await listed(zip), [['Grüße/été.wth', [1]], ['Zürich.wth', [2]], ['München.wth', [3]],
    ['bell\\x07.wth', '"bell\\x07.wth" has a control character in its name, which no output may carry; it is not opened.'],
    ['tab\\x09here.wth', '"tab\\x09here.wth" has a control character in its name, which no output may carry; it is not opened.']]);
});

test('archives: entries read with their paths, escapes and nested archives refused, deflated ones unpacked, written archives read back', async () => {
  const inner = zipSync({ 'x.wth': new Uint8Array([1]) });
  const read = await listed(zipSync({ 'a/b.wth': new Uint8Array([1, 2]), 'a/': new Uint8Array(), '../up.wth': new Uint8Array([3]),
    'C:/win.wth': new Uint8Array([4]), 'a\\..\\..\\w.wth': new Uint8Array([5]), 'in.zip': inner, 'big.wth': new Uint8Array(2000).fill(7),
    'packed.wth': [new Uint8Array(900).fill(6), { level: 9 }] }));
  assert.deepEqual(read.map(([path, got]) => [path, typeof got === 'string' ? got.split(' ').slice(1, 4).join(' ') : got.length]), [
    ['a/b.wth', 2], ['../up.wth', 'points outside the'], ['C:/win.wth', 'is an absolute'],
    ['a/../../w.wth', 'points outside the'], ['in.zip', 'left out: nested'], ['big.wth', 'left out: large'], ['packed.wth', 900]]);
  assert.equal(entryRefusal('big.wth', 10, 11), '"big.wth" is far larger than a weather file, so it was not taken out of the archive.');
  assert.deepEqual(await listed(Buffer.from('PK\x03\x04 cut short')), [['damaged after', 0]], 'a damaged archive with nothing to read');

  const one = zipEntry('north/a.wth', new Uint8Array([1, 2, 3]), 0x55bc801d);
  const two = zipEntry('süd/b.wth', new Uint8Array(70000).fill(9), 0xdeadbeef);
  const entries = [one, two];
  const zip = new Uint8Array(await zipArchive(entries).arrayBuffer());
  const back = unzipSync(zip);
  assert.deepEqual(Object.keys(back), ['north/a.wth', 'süd/b.wth']);
  assert.deepEqual([...back['north/a.wth']], [1, 2, 3]);
  assert.equal(back['süd/b.wth'].length, 70000);
  assert.equal(new DataView(zip.buffer).getUint16(6, true) & 0x0800, 0x0800, 'names flagged as UTF-8');
  assert.equal(zipSize(entries), zip.length, 'its size known without its Blobs');
  assert.equal(unzipSync(new Uint8Array(await zipArchive(entries.slice(1)).arrayBuffer()))['süd/b.wth'].length, 70000, 'made again without the first');
  assert.deepEqual([...new Uint8Array(await entryFile(entries[0]).arrayBuffer())], [1, 2, 3]);
});
