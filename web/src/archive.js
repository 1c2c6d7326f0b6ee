// Zip archives: entries read from a chosen archive (fflate inflates them), with every entry that is
// itself an archive or whose path would leave the archive's folder refused; and the output archive,
// written as stored entries into a list of Blobs, so that a thousand outputs never sit in one buffer.

// Why an entry is not taken, or '' when it is.
export function entryRefusal(path, sizeLimit, size) {
  const parts = path.split(/[\\/]/);
  if (/^([\\/]|[A-Za-z]:)/.test(path)) return `"${path}" is an absolute path, which could be written anywhere; it is not opened.`;
  if (parts.includes('..')) return `"${path}" points outside the archive's folder; it is not opened.`;
  if (/\.zip$/i.test(path)) return `"${path}" is an archive inside the archive; unpack it first and choose it on its own.`;
  if (size > sizeLimit) return `"${path}" is far larger than a weather file, so it was not unpacked.`;
  return '';
}

// [{ path, bytes } | { path, refusal }] for the archive's files, folders left out. Throws when the
// archive cannot be read.
export function readArchive(bytes, sizeLimit) {
  const refused = [];
  const entries = fflate.unzipSync(bytes, {  // eslint-disable-line no-undef
    filter(file) {
      if (file.name.endsWith('/')) return false;
      const refusal = entryRefusal(file.name, sizeLimit, file.originalSize);
      if (refusal) refused.push({ path: file.name, refusal });
      return !refusal;
    },
  });
  const taken = Object.entries(entries).map(([path, data]) => {
    // An archive under another name is still an archive inside the archive.
    const nested = data[0] === 0x50 && data[1] === 0x4b && data[2] === 0x03 && data[3] === 0x04;
    return nested ? { path, refusal: entryRefusal(`${path}.zip`, sizeLimit, 0).replace(`${path}.zip`, path) } : { path, bytes: data };
  });
  return [...taken, ...refused];
}

const encoder = new TextEncoder();

// A zip archive of stored entries: weather files hardly shrink, and storing keeps a batch fast.
export class ZipWriter {
  constructor(date = new Date()) {
    this.parts = [];
    this.central = [];
    this.offset = 0;
    this.time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    this.date = ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
  }

  add(path, bytes, crc) {
    const name = encoder.encode(path);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    this.#common(local, 4, name.length, crc, bytes.length);
    this.parts.push(new Blob([local, name, bytes]));
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);  // made by: version 2.0
    this.#common(entry, 6, name.length, crc, bytes.length);
    entry.setUint32(42, this.offset, true);
    this.central.push(entry, name);
    this.offset += 30 + name.length + bytes.length;
  }

  // Version needed, flags (names in UTF-8), method 0, time, date, CRC, sizes, name length.
  #common(view, at, nameLength, crc, size) {
    view.setUint16(at, 20, true);
    view.setUint16(at + 2, 0x0800, true);
    view.setUint16(at + 4, 0, true);
    view.setUint16(at + 6, this.time, true);
    view.setUint16(at + 8, this.date, true);
    view.setUint32(at + 10, crc, true);
    view.setUint32(at + 14, size, true);
    view.setUint32(at + 18, size, true);
    view.setUint16(at + 22, nameLength, true);
  }

  finish() {
    const count = this.central.length / 2;
    const centralSize = this.central.reduce((sum, part) => sum + part.byteLength, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, count, true);
    end.setUint16(10, count, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, this.offset, true);
    return new Blob([...this.parts, ...this.central, end], { type: 'application/zip' });
  }
}
