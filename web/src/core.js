// kelbar's C++ core in WebAssembly, owned by the worker: bytes in, kelbar-inspect's verdict or
// kelbar's run out. createKelbarCore is emscripten's loader, a global of the worker's script set
// before the worker's modules run; it is handed the WebAssembly's bytes, so it instantiates them
// without fetching anything.

const encoder = new TextEncoder(), decoder = new TextDecoder();

// Texts for the core, each as its length in four little-endian bytes and then its UTF-8 bytes.
function fields(texts) {
  const parts = texts.map((text) => encoder.encode(text));
  const bytes = new Uint8Array(parts.reduce((sum, p) => sum + 4 + p.length, 0));
  const view = new DataView(bytes.buffer);
  let at = 0;
  for (const p of parts) {
    view.setUint32(at, p.length, true);
    bytes.set(p, at + 4);
    at += 4 + p.length;
  }
  return bytes;
}

// call(at, size) on a copy of bytes in the core's memory, freed after the call.
function copiedIn(core, bytes, call) {
  const at = core._malloc(Math.max(bytes.length, 1));
  try {
    core.HEAPU8.set(bytes, at);
    return call(at, bytes.length);
  } finally {
    core._free(at);
  }
}

export async function loadCore(wasmBinary) {
  const core = await createKelbarCore({ wasmBinary });  // eslint-disable-line no-undef
  // The archive's entry last unpacked in the core, as bytes to the calls below: its size, or -1.
  const entry = {};
  let entrySize = -1;
  const withBytes = (bytes, call) => (bytes === entry ? call(core._kelbar_entry_data(), entrySize) : copiedIn(core, bytes, call));
  const json = (pointer) => JSON.parse(core.UTF8ToString(pointer));
  return {
    entry,
    // An archive's entry: its stored bytes (method 0) or deflated ones (8) copied once into the core
    // and unpacked there, into memory it keeps for the next entry: true when they unpack to exactly
    // size bytes. inspect, crc32 and outcome then take `entry` for those bytes.
    takeEntry(stored, method, size) {
      const at = core._kelbar_entry_room(stored.length);
      entrySize = -1;
      if (!at) return false;
      core.HEAPU8.set(stored, at);
      entrySize = core._kelbar_unpack_entry(method, size) === 0 ? size : -1;
      return entrySize >= 0;
    },
    // The entry's bytes as a view of the core's memory, good until the next call into the core.
    entryBytes: () => core.HEAPU8.subarray(core._kelbar_entry_data(), core._kelbar_entry_data() + Math.max(entrySize, 0)),
    texts: () => json(core._kelbar_texts()),
    inspect: (bytes) => withBytes(bytes, (at, size) => json(core._kelbar_inspect(at, size))),
    tooLarge: (size) => json(core._kelbar_too_large(size)),
    // The CSV report's line of a row: { file, inputLayout (0 for none), badge, details, outputFile,
    // header (the inspection's, or null) }.
    reportLine({ file, inputLayout, badge, details, outputFile, header }) {
      const h = header ? [header.name, header.year, header.latitude, header.longitude, header.timeZone, header.fileType] : [];
      const at = withBytes(fields([file, badge, details, outputFile, ...h]), (at, size) => core._kelbar_report_line(at, size, inputLayout));
      const line = decoder.decode(core.HEAPU8.subarray(at, at + core._kelbar_report_size()));
      if (!line) throw new Error(`the core made no report line of ${file}`);
      return line;
    },
    crc32: (bytes) => withBytes(bytes, (at, size) => core._kelbar_crc32(at, size) >>> 0),
    // The file's outcome for the download under name, in layout to: its verdict, whether it is
    // offered, what kelbar printed when it ran, and the bytes offered with their CRC-32, as a view
    // of the core's memory that holds only until the next call.
    outcome(bytes, to, name) {
      const outcome = withBytes([...encoder.encode(name), 0], (nameAt) =>
        withBytes(bytes, (at, size) => json(core._kelbar_outcome(at, size, to, nameAt))));
      const at = core._kelbar_output_data();
      outcome.output = outcome.offered ? core.HEAPU8.subarray(at, at + core._kelbar_output_size()) : null;
      return outcome;
    },
  };
}
