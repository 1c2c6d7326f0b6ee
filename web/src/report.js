// The CSV report: one line per file, as the list shows it.
import { layoutNames } from './names.js';

// A text cell that starts like a formula (a file name "=HYPERLINK(...)", say, from an archive) is
// kept as text by a leading apostrophe, so a spreadsheet never runs it; numbers stay numbers.
const field = (value) => {
  let text = String(value ?? '');
  if (typeof value === 'string' && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
};

const reportColumns = ['File', 'Input layout', 'Verdict', 'Details', 'Output file', 'Weather name', 'Year',
  'Latitude', 'Longitude', 'Time zone', 'File type'];

// rows: [{ name, inputLayout, verdict: { badge, sentence }, outputName, header }]
export function csvReport(rows) {
  const lines = [reportColumns];
  for (const { name, inputLayout, verdict, outputName, header } of rows) {
    const h = header ?? {};
    lines.push([name, inputLayout ? `${inputLayout} ${layoutNames[inputLayout]}` : '', verdict.badge, verdict.sentence,
      outputName ?? '', h.name?.trim(), h.year, h.latitude, h.longitude, h.timeZone, h.fileType]);
  }
  // The byte order mark tells Excel on Windows that the text is UTF-8 (names, "·"), not the ANSI code page.
  return '\uFEFF' + lines.map((line) => line.map(field).join(',')).join('\r\n') + '\r\n';
}
