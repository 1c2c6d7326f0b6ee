// kelbar's C++ core in WebAssembly, owned by the worker: bytes in, kelbar-inspect's verdict or
// kelbar's run out. createKelbarCore is emscripten's loader, joined into the worker before this; it
// is handed the WebAssembly's bytes, so it instantiates them without fetching anything.

export async function loadCore(wasmBinary) {
  const core = await createKelbarCore({ wasmBinary });  // eslint-disable-line no-undef
  const withBytes = (bytes, call) => {
    const at = core._malloc(Math.max(bytes.length, 1));
    try {
      core.HEAPU8.set(bytes, at);
      return call(at, bytes.length);
    } finally {
      core._free(at);
    }
  };
  const json = (pointer) => JSON.parse(core.UTF8ToString(pointer));
  const encoder = new TextEncoder(), decoder = new TextDecoder();
  // Texts for the core, each as its length in four little-endian bytes and then its UTF-8 bytes.
  const fields = (texts) => {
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
  };
  return {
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
