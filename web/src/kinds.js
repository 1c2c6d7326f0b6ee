// What a file that is no weather file is, from its first bytes: the common ones named in words.

const starts = (bytes, ...lead) => lead.every((b, n) => bytes[n] === b);

// One of: empty, png, jpeg, pdf, gzip, zip, text, or null (something else).
export function fileKind(bytes) {
  if (bytes.length === 0) return 'empty';
  if (starts(bytes, 0x89, 0x50, 0x4e, 0x47)) return 'png';
  if (starts(bytes, 0xff, 0xd8, 0xff)) return 'jpeg';
  if (starts(bytes, 0x25, 0x50, 0x44, 0x46)) return 'pdf';
  if (starts(bytes, 0x1f, 0x8b)) return 'gzip';
  if (starts(bytes, 0x50, 0x4b, 0x03, 0x04) || starts(bytes, 0x50, 0x4b, 0x05, 0x06)) return 'zip';
  return isText(bytes.subarray(0, 4096)) ? 'text' : null;
}

// Text: no control bytes but tab, line ends and form feed, and whatever is above them valid UTF-8
// (a cut character at the end of the sample allowed).
function isText(bytes) {
  for (const b of bytes) if (b < 0x20 && b !== 9 && b !== 10 && b !== 12 && b !== 13) return false;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes, { stream: true });
    return true;
  } catch {
    return false;
  }
}
