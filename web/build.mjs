// Makes kelbar.html: the page's HTML with its style, the zip library, the WebAssembly core and the
// page's modules inlined, so that one file works from disk or any host and asks for nothing else.
// node build.mjs CORE.js OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [core, out] = process.argv.slice(2);
if (!core || !out) throw new Error('usage: node build.mjs CORE.js OUT.html');
const read = (path) => readFileSync(path, 'utf8');

// Inline scripts end at the first "</script"; none of these may hold one.
const script = (text, type = '') => `<script${type ? ` type="${type}"` : ''}>\n${text.replaceAll('</script', '<\\/script')}\n</script>`;

// The page's modules joined into one, in dependency order: their imports of each other go, and so
// does the word export.
const modules = ['names.js', 'core.js', 'app.js']
  .map((name) => read(join(here, 'src', name)).replace(/^import .* from '\.\/.*';\n/gm, '').replace(/^export /gm, ''))
  .join('\n');

const html = read(join(here, 'src', 'index.html'))
  .replace('<!-- style -->', () => `<style>\n${read(join(here, 'src', 'style.css'))}</style>`)
  .replace('<!-- scripts -->', () =>
    [script(read(join(here, 'node_modules', 'fflate', 'umd', 'index.js'))), script(read(core)), script(modules, 'module')].join('\n'));
writeFileSync(out, html);
