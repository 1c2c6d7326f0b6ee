// Makes kelbar.html: the page's HTML with its style and script inlined, and the worker's source
// (emscripten's loader, the WebAssembly gzipped as base64, the worker's script) in a script element
// of its own that the page starts as a worker. One file that works from disk or any host and asks
// for nothing else.
// node build.mjs CORE.js CORE.wasm OUT.html
//
// Each script is esbuild's bundle of one entry module, app.js for the page and worker.js for the
// worker, with every module they import, found by their imports: a new module needs no list here.
// Each module keeps its own scope; the bundle is minified, for the page is downloaded by its users.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const [core, wasm, out] = process.argv.slice(2);
if (!core || !wasm || !out) throw new Error('usage: node build.mjs CORE.js CORE.wasm OUT.html');
const read = (path) => readFileSync(path, 'utf8');

// The entry module with everything it imports, as one script. The worker's is a classic script
// (format iife), as the page starts it; the page's is run as a module. The names that the core's
// loader and the WebAssembly give the worker (createKelbarCore, kelbarWasm) stay its globals.
function bundle(entry, format) {
  const { outputFiles } = buildSync({
    entryPoints: [join(here, 'src', entry)],
    bundle: true,
    write: false,
    format,
    minify: true,
    charset: 'utf8',
    legalComments: 'none',
    logLevel: 'warning',
  });
  return outputFiles[0].text;
}

// Inline scripts end at the first "</script"; none of these may hold one.
const script = (text, attributes = '') => `<script${attributes}>\n${text.replaceAll('</script', '<\\/script')}\n</script>`;

const worker = [
  read(core),
  `const kelbarWasm = '${gzipSync(readFileSync(wasm), { level: 9 }).toString('base64')}';`,
  bundle('worker.js', 'iife'),
].join('\n');
const page = bundle('app.js', 'esm');

const html = read(join(here, 'src', 'index.html'))
  .replace('<!-- style -->', () => `<style>\n${read(join(here, 'src', 'style.css'))}</style>`)
  .replace('<!-- scripts -->', () => [script(worker, ' type="text/plain" id="worker-source"'), script(page, ' type="module"')].join('\n'));
writeFileSync(out, html);
