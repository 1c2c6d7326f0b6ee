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
  return {
    texts: () => json(core._kelbar_texts()),
    inspect: (bytes) => withBytes(bytes, (at, size) => json(core._kelbar_inspect(at, size))),
    crc32: (bytes) => withBytes(bytes, (at, size) => core._kelbar_crc32(at, size) >>> 0),
    // As `kelbar FROM IN.WTH TO OUT.WTH` in a fresh process: status, console, report, the output's
    // inspection (check) and CRC-32, and the output's bytes.
    convert(bytes, from, to) {
      const run = withBytes(bytes, (at, size) => json(core._kelbar_convert(at, size, from, to)));
      const at = core._kelbar_output_data();
      run.output = run.outputCreated ? core.HEAPU8.slice(at, at + core._kelbar_output_size()) : null;
      return run;
    },
  };
}
