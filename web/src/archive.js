import { giveBack } from './memory.js';

// Zip archives. In: the entries of a chosen archive, read from its central directory one at a time,
// each one a place in the archive itself (unpacked by the core only when its bytes are needed), with
// names decoded as Windows and Info-ZIP write them, and every entry refused whose name could do
// harm. Out: the download, stored entries made in the workers and put together here as Blobs, so
// that the page never holds the outputs' bytes, with zip64 records only where an archive outgrows
// the classic fields (65,535 entries, 4 GiB).

export const nestedRefusal = (path) => `"${path}" is an archive inside the archive; unpack it first and choose it on its own.`;

// A name as the page shows it: control characters written as \xNN, never as themselves, and the
// characters that reorder or break a line (the bidirectional controls and marks, the line and
// paragraph separators) as the \xNN of each byte of their UTF-8, as kelbar-inspect shows them.
const hex = (byte) => `\\x${byte.toString(16).padStart(2, '0').toUpperCase()}`;
export const shown = (path) => path
  .replace(/[\u0000-\u001f\u007f-\u009f]/g, (c) => hex(c.charCodeAt(0)))
  .replace(/[\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]/g, (c) => [...new TextEncoder().encode(c)].map(hex).join(''));

// Why a file of this name cannot go into a download, or ''.
export const nameRefusal = (path) => (/[\u0000-\u001f\u007f-\u009f]/.test(path)
  ? `"${shown(path)}" has a control character in its name, which no output may carry; it is not opened.` : '');

// The path an entry unpacks to: empty and "." folders dropped, as every unzip program drops them, so
// that "x//a.wth" and "./b.wth" are seen to be the files "x/a.wth" and "b.wth". Taken only after
// entryRefusal, which judges the path as stored.
export const unpackedPath = (path) => path.split('/').filter((part) => part !== '' && part !== '.').join('/');

// Why an entry is refused for its path, whatever it holds, or ''.
function pathRefusal(path) {
  if (nameRefusal(path)) return nameRefusal(path);
  if (/^([\\/]|[A-Za-z]:)/.test(path)) return `"${path}" is an absolute path, which could be written anywhere; it is not opened.`;
  if (path.split(/[\\/]/).includes('..')) return `"${path}" points outside the archive's folder; it is not opened.`;
  return '';
}

// Why an entry is not taken, or '' when it is.
export function entryRefusal(path, sizeLimit, size) {
  if (pathRefusal(path)) return pathRefusal(path);
  if (/\.zip$/i.test(path)) return nestedRefusal(path);
  if (size > sizeLimit) return `"${path}" is far larger than a weather file, so it was not taken out of the archive.`;
  return '';
}

// The compression methods of zip entries by their numbers, as unpackers name them.
const methodNames = { 1: 'Shrink', 2: 'Reduce', 3: 'Reduce', 4: 'Reduce', 5: 'Reduce', 6: 'Implode', 9: 'Deflate64', 10: 'PKWARE DCL Implode',
  12: 'BZip2', 14: 'LZMA', 18: 'IBM TERSE', 19: 'IBM LZ77', 93: 'Zstandard', 94: 'MP3', 95: 'XZ', 96: 'JPEG', 97: 'WavPack', 98: 'PPMd' };
export const methodName = (method) => methodNames[method] ?? `method ${method}`;

// The kinds of entry that are left out of the list as a whole, each said once for its archive:
// entries not weather files (notWeather, found once unpacked), far larger than one (large),
// encrypted, compressed in a way this page cannot unpack ("method:BZip2"), or archives themselves
// (nested). An entry refused for its name stays a row of its own, as a weather file may be.
export function leftOutKind(path, sizeLimit, { flags, method, size }) {
  if (pathRefusal(path)) return '';
  if (/\.zip$/i.test(path)) return 'nested';
  if (size > sizeLimit) return 'large';
  if (flags & 1) return 'encrypted';
  if (method !== 0 && method !== 8) return `method:${methodName(method)}`;
  return '';
}

// Code page 437 from 0x80 up: what Windows' own compressed folders use for names without the
// UTF-8 flag, when they are not valid UTF-8.
const cp437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const utf8 = new TextDecoder('utf-8', { fatal: true });

// An entry's name from its bytes. Flagged as UTF-8 (bit 11), it is UTF-8; unflagged, it is UTF-8
// when its bytes are valid UTF-8 (Info-ZIP on Linux and macOS writes them so), otherwise code page
// 437. A flagged name that is no valid UTF-8 is read as an unflagged one: both come to this.
export function entryName(bytes) {
  try {
    return utf8.decode(bytes);
  } catch {}
  return Array.from(bytes, (b) => (b < 0x80 ? String.fromCharCode(b) : cp437[b - 0x80])).join('');
}

const u16 = (v, at) => v.getUint16(at, true), u32 = (v, at) => v.getUint32(at, true);
const u64 = (v, at) => u32(v, at) + u32(v, at + 4) * 2 ** 32;
const bytesOf = async (blob, from, to) => new Uint8Array(await blob.slice(from, to).arrayBuffer());

// The central directory's entries: [{ name, flags, method, crc, size, packed, at }]. Throws when
// it cannot be read: the archive is cut short (the directory is at its end) or damaged.
// Only the entries of part of parts are made (a run of them: see archiveEntries), so that workers
// reading shares of one archive do not each hold every entry of it.
async function centralDirectory(blob, part = 0, parts = 1) {
  const tailAt = Math.max(0, blob.size - 65557);
  const tail = await bytesOf(blob, tailAt, blob.size);
  const tv = new DataView(tail.buffer);
  // The end record is the first whose comment reaches the archive's end: a comment may hold such a
  // record itself, which then lies inside the true one's comment. Failing one, the last signature.
  let end = -1, last = -1;
  for (let at = 0; at + 22 <= tail.length && end < 0; ++at) {
    if (u32(tv, at) !== 0x06054b50) continue;
    last = at;
    if (at + 22 + u16(tv, at + 20) === tail.length) end = at;
  }
  if (end < 0) end = last;
  if (end < 0) throw new Error('no end of central directory');
  let count = u16(tv, end + 10), size = u32(tv, end + 12), offset = u32(tv, end + 16);
  if (end >= 20 && u32(tv, end - 20) === 0x07064b50) {  // zip64
    const z = new DataView((await bytesOf(blob, u64(tv, end - 12), u64(tv, end - 12) + 56)).buffer);
    if (u32(z, 0) !== 0x06064b50) throw new Error('bad zip64 end');
    count = u64(z, 32), size = u64(z, 40), offset = u64(z, 48);
  }
  const dir = await bytesOf(blob, offset, offset + size);
  const v = new DataView(dir.buffer);
  const entries = [];
  const first = Math.floor((count * part) / parts), past = Math.floor((count * (part + 1)) / parts);
  for (let at = 0, n = 0; n < count; ++n) {
    if (at + 46 > dir.length || u32(v, at) !== 0x02014b50) throw new Error('bad central directory');
    const nameLength = u16(v, at + 28), extraLength = u16(v, at + 30), commentLength = u16(v, at + 32);
    if (n < first || n >= past) {
      at += 46 + nameLength + extraLength + commentLength;
      continue;
    }
    const e = { flags: u16(v, at + 8), method: u16(v, at + 10), crc: u32(v, at + 16), packed: u32(v, at + 20), size: u32(v, at + 24),
      at: u32(v, at + 42), name: entryName(dir.subarray(at + 46, at + 46 + nameLength)) };
    // Zip64 sizes and offset, for the fields that say 0xFFFFFFFF, in this order.
    for (let x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength; x += 4 + u16(v, x + 2)) {
      if (u16(v, x) !== 1) continue;
      let f = x + 4;
      for (const field of ['size', 'packed', 'at']) if (e[field] === 0xffffffff) e[field] = u64(v, f), f += 8;
    }
    entries.push(e);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

// The entries of an archive without its central directory, from their local headers at its start,
// up to the first one that cannot be read whole: what of a cut or damaged archive can be read. An
// entry whose sizes follow its bytes (a streamed one) ends the walk too, since where its bytes end
// is known only from the directory.
async function localEntries(blob) {
  const entries = [];
  for (let at = 0; at + 30 <= blob.size;) {
    const v = new DataView((await bytesOf(blob, at, at + 30)).buffer);
    if (u32(v, 0) !== 0x04034b50 || u16(v, 6) & 8) break;
    const nameLength = u16(v, 26), from = at + 30 + nameLength + u16(v, 28), packed = u32(v, 18);
    if (packed === 0xffffffff || from + packed > blob.size) break;
    entries.push({ flags: u16(v, 6), method: u16(v, 8), crc: u32(v, 14), packed, size: u32(v, 22), at,
      name: entryName(await bytesOf(blob, at + 30, at + 30 + nameLength)) });
    at = from + packed;
  }
  return entries;
}

// The archive's files in its order, folders left out, one at a time:
// { path, storedAs: the path as stored when it differs, size, crc, method, storedAt, packed, bytes }
// (storedAt, packed: where the entry's bytes as stored lie in the archive; bytes: those bytes, read,
// good until the next entry is asked for; method 0 or 8), or
// { path, refusal }, or { path, leftOut: its kind (leftOutKind) }; last, for a damaged archive,
// { damaged: files read }. part of parts: only that share of the entries, one run of them, so that several workers can read one archive side by
// side; a damaged archive is read by part 0 alone. progress(fraction of the share done) is called
// before each read from the archive.
export async function* archiveEntries(blob, sizeLimit, part = 0, parts = 1, progress = () => {}) {
  let share, damaged = false;
  try {
    share = await centralDirectory(blob, part, parts);
  } catch {
    if (part > 0) return;
    share = await localEntries(blob);
    damaged = true;
  }
  const start = share[0]?.at ?? 0, span = Math.max(1, (share.at(-1)?.at ?? 0) + (share.at(-1)?.packed ?? 0) - start);
  // The archive is read a few megabytes at a time: entries follow each other in it. An entry's
  // bytes are done with before the next entry is asked for, so a window's memory is given back when
  // the next one is read, and the last one's when the share ends.
  let window = { from: 0, bytes: new Uint8Array() };
  const read = async (from, to) => {
    if (from < window.from || to > window.from + window.bytes.length) {
      progress(Math.min(1, Math.max(0, (from - start) / span)));
      giveBack(window.bytes.buffer);
      window = { from, bytes: await bytesOf(blob, from, Math.min(blob.size, Math.max(to, from + (4 << 20)))) };
    }
    return window.bytes.subarray(from - window.from, to - window.from);
  };
  let files = 0;
  try {
    for (const e of share) {
      const raw = e.name.replaceAll('\\', '/');
      if (raw.endsWith('/')) continue;
      ++files;
      const path = unpackedPath(raw);
      const kind = leftOutKind(raw, sizeLimit, e), refusal = kind ? '' : entryRefusal(raw, sizeLimit, e.size);
      if (kind) {
        yield { path: shown(raw), leftOut: kind };
        continue;
      }
      if (refusal) {
        yield { path: shown(raw), refusal };
        continue;
      }
      const head = await read(e.at, e.at + 30);
      const local = new DataView(head.buffer, head.byteOffset, head.length);
      const from = head.length < 30 || u32(local, 0) !== 0x04034b50 ? -1 : e.at + 30 + u16(local, 26) + u16(local, 28);
      const bytes = from < 0 ? new Uint8Array() : await read(from, from + e.packed);
      if (bytes.length !== e.packed) {
        yield { path, refusal: damagedEntry(path) };
        continue;
      }
      yield { path, ...(raw === path ? {} : { storedAs: raw }), size: e.size, crc: e.crc, method: e.method, storedAt: from, packed: e.packed, bytes };
    }
  } finally {
    giveBack(window.bytes.buffer);
  }
  if (damaged) yield { damaged: files };
}

export const damagedEntry = (path) => `"${path}" is damaged inside the archive: its bytes do not match the archive's checksum. Copy the archive again from its source.`;

// A zip archive by its first bytes, as fileKind (kinds.js) tells one: an entry's local header, or
// the end record that is the whole of an archive with no entries.
export const isArchive = (bytes) => bytes[0] === 0x50 && bytes[1] === 0x4b &&
  ((bytes[2] === 0x03 && bytes[3] === 0x04) || (bytes[2] === 0x05 && bytes[3] === 0x06));

const encoder = new TextEncoder();

// The most a zip archive's 32-bit fields (sizes, offsets) and 16-bit entry counts hold. The most
// itself says that the value is in a zip64 extra field or end record instead, so a value from it
// up goes there; archives below it are written without any zip64 record.
const most32 = 0xffffffff, most16 = 0xffff;

const setU64 = (view, at, value) => {
  view.setUint32(at, value % 2 ** 32, true);
  view.setUint32(at + 4, Math.floor(value / 2 ** 32), true);
};

// A zip64 extra field: its tag (1), its length, and the values, 8 bytes each.
function zip64Extra(values) {
  const view = new DataView(new ArrayBuffer(4 + 8 * values.length));
  view.setUint16(0, 1, true);
  view.setUint16(2, 8 * values.length, true);
  values.forEach((value, k) => setU64(view, 4 + 8 * k, value));
  return new Uint8Array(view.buffer);
}

// What an entry's record in the central directory holds in its zip64 extra field, in the order
// readers take it: the sizes when they do not fit, then the entry's offset when it does not.
const wideFields = (size, offset) => [...(size >= most32 ? [size, size] : []), ...(offset >= most32 ? [offset] : [])];
const extraLength = (fields) => (fields.length ? 4 + 8 * fields.length : 0);

const concat = (a, b) => {
  const out = new Uint8Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
};

// The CRC-32 of bytes, for the name in a Unicode path extra field (a name is short: bit by bit).
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// A Unicode path extra field (tag 0x7075: version 1, the CRC-32 of the name field it stands for,
// the name in UTF-8) for a name beyond ASCII, read by unpackers that take names from it but not
// the UTF-8 flag; none for an ASCII name, which every unpacker reads alike.
function unicodePathExtra(name) {
  if (name.every((byte) => byte < 0x80)) return new Uint8Array();
  const out = new Uint8Array(9 + name.length), view = new DataView(out.buffer);
  view.setUint16(0, 0x7075, true);
  view.setUint16(2, 5 + name.length, true);
  out[4] = 1;
  view.setUint32(5, crc32(name), true);
  out.set(name, 9);
  return out;
}

// Made by: Unix (3), version 3.0, or 4.5 with zip64 fields. Unpackers take an entry said to be made
// on MS-DOS to have its name in the DOS code page whatever its UTF-8 flag (Info-ZIP's unzip among
// them); from Unix they take the name's bytes as they are, and the entry's mode (a plain file,
// rw-r--r--) from its external attributes.
const madeBy = (version) => (3 << 8) | version;
const unixFile = (0o100644 << 16) >>> 0;

// The DOS time and date of a zip entry.
function dosTime(date) {
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

// Version needed (4.5 for sizes in a zip64 extra field), flags (names in UTF-8), method 0
// (stored), time, date, CRC, sizes, name length: the fields a local header and a central
// directory entry share.
function common(view, at, { nameLength, crc, size, time, date }) {
  view.setUint16(at, size >= most32 ? 45 : 20, true);
  view.setUint16(at + 2, 0x0800, true);
  view.setUint16(at + 4, 0, true);
  view.setUint16(at + 6, time, true);
  view.setUint16(at + 8, date, true);
  view.setUint32(at + 10, crc, true);
  view.setUint32(at + 14, Math.min(size, most32), true);
  view.setUint32(at + 18, Math.min(size, most32), true);
  view.setUint16(at + 22, nameLength, true);
}

// The local header (name included) of one stored entry of size bytes, and its fields as zipArchive
// takes them: its record in the central directory but for the entry's offset, and where its bytes
// lie. Known from the size alone, so an archive can be laid out without its entries' bytes.
export function entryHeaders(path, size, crc, date = new Date()) {
  const name = encoder.encode(path);
  const unicode = unicodePathExtra(name);
  const extra = concat(size >= most32 ? zip64Extra([size, size]) : new Uint8Array(), unicode);
  const head = new Uint8Array(30 + name.length + extra.length);
  const fields = { nameLength: name.length, crc, size, ...dosTime(date) };
  const view = new DataView(head.buffer);
  view.setUint32(0, 0x04034b50, true);
  common(view, 4, fields);
  view.setUint16(28, extra.length, true);
  head.set(name, 30);
  head.set(extra, 30 + name.length);
  const record = new Uint8Array(46 + name.length + unicode.length);
  const central = new DataView(record.buffer);
  central.setUint32(0, 0x02014b50, true);
  central.setUint16(4, madeBy(30), true);
  common(central, 6, fields);
  central.setUint16(30, unicode.length, true);
  central.setUint32(38, unixFile, true);
  record.set(name, 46);
  record.set(unicode, 46 + name.length);
  return { head, fields: { path, record, nameLength: name.length, length: head.length + size, at: head.length, size } };
}

// One stored entry as it stands in the archive (local header, name, bytes) as a Blob, which copies
// the bytes at once (they may be a view of the core's memory), and its fields. Made where the bytes
// are, in a worker.
export function zipEntry(path, bytes, crc, date = new Date()) {
  const { head, fields } = entryHeaders(path, bytes.length, crc, date);
  return { blob: new Blob([head, bytes]), fields };
}

// An entry's record in the central directory with its offset, the fields that do not fit in 32
// bits in a zip64 extra field after its name, before its other extra fields (and then version 4.5
// made and needed).
function centralRecord({ record, size, nameLength }, offset) {
  const wide = wideFields(size, offset);
  const out = new Uint8Array(record.length + extraLength(wide));
  const after = 46 + nameLength;
  out.set(record.subarray(0, after));
  out.set(record.subarray(after), after + extraLength(wide));
  const view = new DataView(out.buffer);
  view.setUint32(42, Math.min(offset, most32), true);
  if (wide.length) {
    out.set(zip64Extra(wide), after);
    view.setUint16(4, madeBy(45), true);
    view.setUint16(6, 45, true);
    view.setUint16(30, extraLength(wide) + record.length - after, true);
  }
  return out;
}

// Where the entries and the central directory lie in the archive zipArchive makes of them, and
// whether it needs zip64 end records: more entries, or a directory larger or further on, than
// the classic end record holds.
function zipLayout(entries) {
  let offset = 0, centralSize = 0;
  const offsets = entries.map(({ fields }) => {
    const at = offset;
    offset += fields.length;
    centralSize += fields.record.length + extraLength(wideFields(fields.size, at));
    return at;
  });
  return { offsets, centralAt: offset, centralSize, zip64: entries.length >= most16 || offset >= most32 || centralSize >= most32 };
}

// The end of the archive: for zip64, its end record and that record's locator, then the classic
// end record, whose fields then say 0xFFFF and 0xFFFFFFFF where theirs do not fit.
function endRecords(count, { centralAt, centralSize, zip64 }) {
  const end = new DataView(new ArrayBuffer(zip64 ? 56 + 20 + 22 : 22));
  let at = 0;
  if (zip64) {
    end.setUint32(0, 0x06064b50, true);
    setU64(end, 4, 56 - 12);  // the record's size after this field
    end.setUint16(12, madeBy(45), true);
    end.setUint16(14, 45, true);  // needed
    setU64(end, 24, count);
    setU64(end, 32, count);
    setU64(end, 40, centralSize);
    setU64(end, 48, centralAt);
    end.setUint32(56, 0x07064b50, true);
    setU64(end, 64, centralAt + centralSize);
    end.setUint32(72, 1, true);  // disks
    at = 76;
  }
  end.setUint32(at, 0x06054b50, true);
  end.setUint16(at + 8, Math.min(count, most16), true);
  end.setUint16(at + 10, Math.min(count, most16), true);
  end.setUint32(at + 12, Math.min(centralSize, most32), true);
  end.setUint32(at + 16, Math.min(centralAt, most32), true);
  return new Uint8Array(end.buffer);
}

// The parts of a zip archive of stored entries, in order: each entry's blob as given, untouched,
// then the central directory's records and the end records, made here. entries: [{ blob, fields }],
// fields as entryHeaders made them, each blob that entry's local header and bytes.
export function zipParts(entries) {
  const at = zipLayout(entries);
  return [...entries.map((e) => e.blob), ...entries.map(({ fields }, k) => centralRecord(fields, at.offsets[k])), endRecords(entries.length, at)];
}

// A zip archive of stored entries (weather files hardly shrink, and storing keeps a batch fast):
// entries [{ blob, fields }], each blob one entry as zipEntry made it. Only Blobs are listed here,
// so the outputs' bytes are never copied.
export const zipArchive = (entries, type = 'application/zip') => new Blob(zipParts(entries), { type });

// The size of the archive zipArchive makes of the entries, known without their Blobs.
export function zipSize(entries) {
  const { centralAt, centralSize, zip64 } = zipLayout(entries);
  return centralAt + centralSize + (zip64 ? 56 + 20 : 0) + 22;
}

// An entry's file alone, offered when it is the only output.
export const entryFile = ({ blob, fields }, type = 'application/octet-stream') => blob.slice(fields.at, fields.at + fields.size, type);
