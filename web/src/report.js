// The CSV report: one line per file, as the list shows it, each made by kelbar's core (the same
// bytes as kelbar-batch's report); the page only gathers the facts and joins the lines.

// The facts of a record's line: the layout only of a whole file, and the header once record 1
// was read whole.
export const reportRow = ({ file, verdict, outputName }) => ({
  file: file.name, inputLayout: file.inspection?.whole ?? 0, badge: verdict.badge, details: verdict.sentence,
  outputFile: outputName ?? '', header: file.inspection?.header ?? null,
});

// header: the core's first line (texts.reportHeader); lines: the core's line of each row.
export const csvReport = (header, lines) => header + lines.join('');
