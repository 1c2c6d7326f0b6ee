// The list of chosen files: each added once (an exact duplicate, the same name and the same bytes,
// is turned away), removed one by one or all at once. Every count on the page comes from here.

// A file's name, size, CRC-32 and refusal, or the archive and kind of a row of entries left out.
const selectionKey = (f) => JSON.stringify([f.name, f.size, f.crc, f.refusal, f.leftOut?.kind]);

export class Selection {
  constructor() {
    // { id, name, size, blob, inspection, kind, crc, refusal, archive, leftOut }; a file of an archive has its
    // archive's Blob, with storedAt and packed for where its stored bytes lie in it.
    this.files = [];
    this.keys = new Set();  // what tells a file from every other (key), of each file listed
    this.nextId = 1;
  }

  newId() {
    return this.nextId++;
  }

  // Adds the file unless one with the same name and bytes (size and CRC-32) is already listed;
  // returns whether it was added.
  add(file) {
    if (this.keys.has(selectionKey(file))) return false;
    this.keys.add(selectionKey(file));
    this.files.push(file);
    return true;
  }

  remove(id) {
    const at = this.files.findIndex((f) => f.id === id);
    if (at < 0) return null;
    this.keys.delete(selectionKey(this.files[at]));
    return this.files.splice(at, 1)[0];
  }

  clear() {
    this.files = [];
    this.keys.clear();
  }
}

// What a drop holds, dropped folders opened: [{ blob, name }], each file named by its path from the
// folder dropped ("Weather/north/a.wth"), as an archive's entries are. A file of a folder that cannot
// be opened comes marked unreadable. The entries are taken before the first await: the drop's data
// is gone once its event has been handled.
export async function droppedFiles(transfer) {
  const entries = [...(transfer?.items ?? [])].map((item) => (item.kind === 'file' ? item.webkitGetAsEntry?.() : null));
  const files = [...(transfer?.files ?? [])];
  if (entries.length === 0 || entries.some((entry) => !entry)) return files.map((blob) => ({ blob, name: blob.name }));
  const found = [];
  const call = (object, method) => new Promise((resolve, reject) => object[method](resolve, reject));
  async function walk(entry) {
    const name = entry.fullPath.replace(/^\/+/, '');
    if (!entry.isDirectory) {
      try {
        found.push({ blob: await call(entry, 'file'), name });
      } catch {
        found.push({ blob: new Blob([]), name, unreadable: true });
      }
      return;
    }
    const reader = entry.createReader();
    try {
      // A folder's entries come in batches, until an empty one.
      for (let batch; (batch = await call(reader, 'readEntries')).length;) for (const inner of batch) await walk(inner);
    } catch {
      found.push({ blob: new Blob([]), name, unreadable: true });
    }
  }
  for (const entry of entries) await walk(entry);
  return found;
}
