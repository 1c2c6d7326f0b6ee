// The page: files in, kelbar's verdicts and converted files out. The work is kelbar's own, in
// core.js; this only moves bytes and draws.
import { loadCore } from './core.js';
import { consoleMessage, layouts, layoutText, outputNames, verdict } from './names.js';

const $ = (id) => document.getElementById(id);
const files = [];  // { name, bytes, inspection }
let core;
let downloadUrls = [];

function cell(row, text, label, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (label) td.dataset.label = label;
  if (className) td.className = className;
  return td;
}

function showInspections() {
  const body = $('results').tBodies[0];
  body.replaceChildren();
  for (const file of files) {
    const row = body.insertRow();
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = file.name;
    row.append(name);
    const i = file.inspection;
    cell(row, verdict(i), 'Layout', i.whole ? 'good' : 'bad');
    const h = i.header ?? {};
    cell(row, h.name ?? '', 'Weather name');
    cell(row, h.year ?? '', 'Year', 'number');
    cell(row, h.latitude ?? '', 'Latitude', 'number');
    cell(row, h.longitude ?? '', 'Longitude', 'number');
    cell(row, h.timeZone ?? '', 'Time zone', 'number');
    cell(row, h.fileType ?? '', 'File type');
  }
  $('inspected').hidden = files.length === 0;
  $('conversion').hidden = files.length === 0;
}

async function addFiles(list) {
  for (const f of list) {
    const bytes = new Uint8Array(await f.arrayBuffer());
    files.push({ name: f.name, bytes, inspection: core.inspect(bytes) });
  }
  $('outcome').replaceChildren();
  showInspections();
  const whole = files.filter((f) => f.inspection.whole).length;
  $('status').textContent = `${files.length} file${files.length === 1 ? '' : 's'} chosen, ${whole} whole.`;
}

function downloadLink(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  downloadUrls.push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.className = 'download';
  a.textContent = `Download ${name} (${bytes.length} bytes)`;
  return a;
}

function consoleDetails(run) {
  const details = document.createElement('details');
  const summary = document.createElement('summary');
  summary.textContent = 'What kelbar printed';
  const pre = document.createElement('pre');
  pre.textContent = run.console.replaceAll('\r\n', '\n') + run.report.replaceAll('\r\n', '\n');
  details.append(summary, pre);
  return details;
}

function convert() {
  const to = Number(document.querySelector('input[name="layout"]:checked').value);
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  const names = outputNames(files.map((f) => f.name), to);
  const list = document.createElement('ul');
  const converted = [];
  files.forEach((file, n) => {
    const item = document.createElement('li');
    const i = file.inspection;
    const from = i.whole ?? i.leadMatch;
    if (i.whole === to) {
      item.textContent = `${file.name}: not converted: it is already in ${layoutText(to)}.`;
    } else if (!from) {
      item.textContent = `${file.name}: not converted: it ${verdict(i)}.`;
    } else {
      const run = core.convert(file.bytes, from, to);
      if (run.status === 0) {
        converted.push({ name: names[n], bytes: run.output });
        item.textContent = `${file.name}: converted to ${layoutText(to)} as ${names[n]}.`;
      } else {
        // kelbar's own words: its message, or its run-time error report.
        const words = consoleMessage(run.console) || run.report.trim();
        item.textContent = `${file.name}: not converted: ${words.replaceAll('\r\n', ' ')}`;
        item.className = 'bad';
      }
      item.append(consoleDetails(run));
    }
    list.append(item);
  });
  const outcome = $('outcome');
  outcome.replaceChildren(list);
  if (converted.length === 1) {
    outcome.append(downloadLink(converted[0].name, converted[0].bytes, 'application/octet-stream'));
  } else if (converted.length > 1) {
    const entries = Object.fromEntries(converted.map((c) => [c.name, c.bytes]));
    const zip = fflate.zipSync(entries, { level: 6 });  // eslint-disable-line no-undef
    outcome.append(downloadLink(`kelbar-layout${to}.zip`, zip, 'application/zip'));
  }
  $('status').textContent = `${converted.length} of ${files.length} converted to ${layoutText(to)}.`;
}

function setUp() {
  const group = $('layouts');
  for (const { number, name } of layouts) {
    const label = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = 'layout';
    input.value = String(number);
    input.checked = number === 3;
    label.append(input, ` ${number} ${name}`);
    group.append(label);
  }
  $('files').addEventListener('change', (e) => addFiles(e.target.files));
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles(e.dataTransfer.files);
  });
  $('convert').addEventListener('click', convert);
}

setUp();
loadCore().then((loaded) => {
  core = loaded;
  $('files').disabled = false;
  $('status').textContent = 'Ready: choose weather files.';
  document.body.dataset.ready = 'true';
});
