// Zip archives: entries read from a chosen archive (fflate inflates them), with every entry that is
// itself an archive or whose path would leave the archive's folder refused; and the output archive,
// written as stored entries into a list of Blobs, so that a thousand outputs never sit in one buffer.

const nestedRefusal = (path) => `"${path}" is an archive inside the archive; unpack it first and choose it on its own.`;

// Why an entry is not taken, or '' when it is.
export function entryRefusal(path, sizeLimit, size) {
  const parts = path.split(/[\\/]/);
  if (/^([\\/]|[A-Za-z]:)/.test(path)) return `"${path}" is an absolute path, which could be written anywhere; it is not opened.`;
  if (parts.includes('..')) return `"${path}" points outside the archive's folder; it is not opened.`;
  if (/\.zip$/i.test(path)) return nestedRefusal(path);
  if (size > sizeLimit) return `"${path}" is far larger than a weather file, so it was not unpacked.`;
  return '';
}

// [{ path, bytes } | { path, refusal }] for the archive's files in the archive's order, folders left
// out. Throws when the archive cannot be read.
export function readArchive(bytes, sizeLimit) {
  const order = [];
  const entries = fflate.unzipSync(bytes, {  // eslint-disable-line no-undef
    filter(file) {
      if (file.name.endsWith('/')) return false;
      const refusal = entryRefusal(file.name, sizeLimit, file.originalSize);
      order.push({ path: file.name, refusal });
      return !refusal;
    },
  });
  return order.map(({ path, refusal }) => {
    if (refusal) return { path, refusal };
    const data = entries[path];
    // An archive under another name is still an archive inside the archive.
    const nested = data[0] === 0x50 && data[1] === 0x4b && data[2] === 0x03 && data[3] === 0x04;
    return nested ? { path, refusal: nestedRefusal(path) } : { path, bytes: data };
  });
}

const encoder = new TextEncoder();

// The DOS time and date of a zip entry.
function dosTime(date) {
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

// Version needed, flags (names in UTF-8), method 0 (stored), time, date, CRC, sizes, name length:
// the fields a local header and a central directory entry share.
function common(view, at, { nameLength, crc, size, time, date }) {
  view.setUint16(at, 20, true);
  view.setUint16(at + 2, 0x0800, true);
  view.setUint16(at + 4, 0, true);
  view.setUint16(at + 6, time, true);
  view.setUint16(at + 8, date, true);
  view.setUint32(at + 10, crc, true);
  view.setUint32(at + 14, size, true);
  view.setUint32(at + 18, size, true);
  view.setUint16(at + 22, nameLength, true);
}

// One stored entry as it stands in the archive (local header, name, bytes) and its record in the
// central directory, but for the entry's offset. Made where the bytes are, in a worker.
export function zipEntry(path, bytes, crc, date = new Date()) {
  const name = encoder.encode(path);
  const entry = new Uint8Array(30 + name.length + bytes.length);
  const fields = { nameLength: name.length, crc, size: bytes.length, ...dosTime(date) };
  const view = new DataView(entry.buffer);
  view.setUint32(0, 0x04034b50, true);
  common(view, 4, fields);
  entry.set(name, 30);
  entry.set(bytes, 30 + name.length);
  const record = new Uint8Array(46 + name.length);
  const central = new DataView(record.buffer);
  central.setUint32(0, 0x02014b50, true);
  central.setUint16(4, 20, true);  // made by: version 2.0
  common(central, 6, fields);
  record.set(name, 46);
  return { entry, fields: { path, record, length: entry.length, at: 30 + name.length, size: bytes.length } };
}

// A zip archive of stored entries: weather files hardly shrink, and storing keeps a batch fast. The
// entries come as Blobs made in the workers, each holding the entries of a few files in order, so
// that the page neither holds nor copies the outputs' bytes; here they are only listed.
export class ZipWriter {
  constructor() {
    this.parts = [];
    this.central = [];
    this.offset = 0;
    this.first = null;  // { path, at, size } of the first entry
  }

  // The fields of an entry made by zipEntry, in the order of the entries in the parts.
  add({ path, record, length, at, size }) {
    new DataView(record.buffer).setUint32(42, this.offset, true);
    this.central.push(record);
    this.first ??= { path, at: this.offset + at, size };
    this.offset += length;
  }

  addPart(blob) {
    this.parts.push(blob);
  }

  get count() {
    return this.central.length;
  }

  // The first entry's bytes alone, offered when it is the only one.
  firstFile(type) {
    return new Blob(this.parts).slice(this.first.at, this.first.at + this.first.size, type);
  }

  finish() {
    const count = this.central.length;
    const centralSize = this.central.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, count, true);
    end.setUint16(10, count, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, this.offset, true);
    return new Blob([...this.parts, ...this.central, end], { type: 'application/zip' });
  }
}
