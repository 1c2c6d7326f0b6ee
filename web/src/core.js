// kelbar's C++ core in WebAssembly: bytes in, kelbar-inspect's verdict or kelbar's run out.
// createKelbarCore is the emscripten module's factory, inlined into the page before this script.

export async function loadCore() {
  const core = await createKelbarCore();  // eslint-disable-line no-undef
  const withBytes = (bytes, call) => {
    const at = core._malloc(Math.max(bytes.length, 1));
    try {
      core.HEAPU8.set(bytes, at);
      return JSON.parse(core.UTF8ToString(call(at, bytes.length)));
    } finally {
      core._free(at);
    }
  };
  return {
    inspect(bytes) {
      return withBytes(bytes, (at, size) => core._kelbar_inspect(at, size));
    },
    // As `kelbar FROM IN.WTH TO OUT.WTH` in a fresh process: status, console, report, output.
    convert(bytes, from, to) {
      const run = withBytes(bytes, (at, size) => core._kelbar_convert(at, size, from, to));
      const at = core._kelbar_output_data();
      run.output = run.outputCreated ? core.HEAPU8.slice(at, at + core._kelbar_output_size()) : null;
      return run;
    },
  };
}
