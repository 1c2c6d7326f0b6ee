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
  const encoder = new TextEncoder();
  return {
    texts: () => json(core._kelbar_texts()),
    inspect: (bytes) => withBytes(bytes, (at, size) => json(core._kelbar_inspect(at, size))),
    tooLarge: (size) => json(core._kelbar_too_large(size)),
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
