// Makes kelbar.html: the page's HTML with its style and modules inlined, and the worker's source
// (emscripten's loader, the WebAssembly gzipped as base64, the worker's modules) in a
// script element of its own that the page starts as a worker. One file that works from disk or any
// host and asks for nothing else.
// node build.mjs CORE.js CORE.wasm OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [core, wasm, out] = process.argv.slice(2);
if (!core || !wasm || !out) throw new Error('usage: node build.mjs CORE.js CORE.wasm OUT.html');
const read = (path) => readFileSync(path, 'utf8');

// Inline scripts end at the first "</script"; none of these may hold one.
const script = (text, attributes = '') => `<script${attributes}>\n${text.replaceAll('</script', '<\\/script')}\n</script>`;

// Modules joined into one script, in dependency order: their imports of each other go, and so does
// the word export. They then share one scope, so no two may declare the same top-level name. Lines
// that are only a comment go too: they are for the reader of the sources, and the page is
// downloaded by its users (no module holds a string that spans lines, where such a line is text).
const joined = (names) => names
  .map((name) => read(join(here, 'src', name)).replace(/^import [^;]* from '\.\/.*';\n/gm, '').replace(/^export /gm, '').replace(/^[ \t]*\/\/.*\n/gm, ''))
  .join('\n');

const worker = [
  read(core),
  `const kelbarWasm = '${gzipSync(readFileSync(wasm), { level: 9 }).toString('base64')}';`,
  `{\n${joined(['kinds.js', 'memory.js', 'archive.js', 'systemfiles.js', 'core.js', 'worker.js'])}\n}`,
].join('\n');
const page = joined(['names.js', 'verdicts.js', 'report.js', 'systemfiles.js', 'selection.js', 'memory.js', 'archive.js', 'conversion.js', 'pool.js', 'view.js',
  'keyboard.js', 'progress.js', 'sentences.js', 'adding.js', 'converting.js', 'download.js', 'layoutchoice.js', 'app.js']);

const html = read(join(here, 'src', 'index.html'))
  .replace('<!-- style -->', () => `<style>\n${read(join(here, 'src', 'style.css'))}</style>`)
  .replace('<!-- scripts -->', () => [script(worker, ' type="text/plain" id="worker-source"'), script(page, ' type="module"')].join('\n'));
writeFileSync(out, html);
