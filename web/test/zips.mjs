// Zip archives for the tests, written byte by byte, with names as given: flagged UTF-8 (bit 11), or
// unflagged as Info-ZIP and Windows write them.
import zlib from 'node:zlib';

// A zip archive written byte by byte: [{ name: bytes, flags, data, method, packed, size, crc }], each
// entry stored (method 0) or with its bytes as packed (method 8, deflated); size and crc, when given,
// in place of the data's own. order: the entries' places in the central directory, which need not be
// the order of their bytes.
export function rawZip(entries, order = entries.map((_, k) => k)) {
  const parts = [], records = [];
  let offset = 0;
  for (const { name, flags = 0, data, method = 0, packed = data, size = data.length, crc = zlib.crc32(data) } of entries) {
    const head = Buffer.alloc(30), record = Buffer.alloc(46);
    head.writeUInt32LE(0x04034b50, 0);
    record.writeUInt32LE(0x02014b50, 0);
    for (const [buffer, at] of [[head, 4], [record, 6]]) {
      buffer.writeUInt16LE(20, at);
      buffer.writeUInt16LE(flags, at + 2);
      buffer.writeUInt16LE(method, at + 4);
      buffer.writeUInt32LE(crc, at + 10);
      buffer.writeUInt32LE(packed.length, at + 14);
      buffer.writeUInt32LE(size, at + 18);
      buffer.writeUInt16LE(name.length, at + 22);
    }
    record.writeUInt32LE(offset, 42);
    parts.push(head, name, packed);
    records.push([record, name]);
    offset += 30 + name.length + packed.length;
  }
  const central = order.flatMap((k) => records[k]);
  const size = central.reduce((sum, b) => sum + b.length, 0), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(size, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, ...central, end]);
}
