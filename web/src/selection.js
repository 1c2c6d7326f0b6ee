// The list of chosen files: each added once (an exact duplicate, the same name and the same bytes,
// is turned away), removed one by one or all at once. Every count on the page comes from here.

export class Selection {
  constructor() {
    this.files = [];  // { id, name, size, blob, inspection, kind, crc, refusal, archive }
    this.nextId = 1;
  }

  newId() {
    return this.nextId++;
  }

  // Adds the file unless one with the same name and bytes (size and CRC-32) is already listed;
  // returns whether it was added.
  add(file) {
    const same = (f) => f.name === file.name && f.size === file.size && f.crc === file.crc && f.refusal === file.refusal;
    if (this.files.some(same)) return false;
    this.files.push(file);
    return true;
  }

  remove(id) {
    const at = this.files.findIndex((f) => f.id === id);
    if (at < 0) return null;
    return this.files.splice(at, 1)[0];
  }

  clear() {
    this.files = [];
  }
}
