// The page's sentences that follow counts (files added, turned away, left out, still to convert):
// pure, so that each one's singular and plural are seen together.
import { plural } from './names.js';

// After reading: how many files were added, which were already listed, how many the systems'
// own files were left out; anyDone: a batch was converted before, and its download stays.
// summed: the archives' files left out in rows that sum them up.
export function addedSentence({ added, duplicates, leftOut, summed = 0 }, anyDone) {
  const again = duplicates.length
    ? ` ${duplicates.length === 1 ? `${duplicates[0]} is` : `${plural(duplicates.length, 'file')} are`} already in the list and ${duplicates.length === 1 ? 'was' : 'were'} not added again.`
    : '';
  const system = leftOut ? ` ${plural(leftOut, 'file')} that macOS or Windows made for ${leftOut === 1 ? 'its' : 'their'} own use (such as .DS_Store, ._ files, __MACOSX, Thumbs.db, desktop.ini) ${leftOut === 1 ? 'was' : 'were'} left out.` : '';
  const stay = anyDone && added ? ' Convert does what is new; what is done stays in the download.' : '';
  const left = summed ? ` ${plural(summed, 'file')} in the archives ${summed === 1 ? 'was' : 'were'} left out: the list says why.` : '';
  return `${plural(added, 'file')} added.${left}${again}${system}${stay}`;
}

// The line beside Convert: why it waits (blocked, from convertBlocked) or what it will do with the
// files still to do, ready to convert and same already in the layout to. Nothing while the page is
// busy, and no reason to wait once a batch is done, since the summary then says it.
export function convertReason({ busy, blocked, anyDone, ready, same, to }) {
  if (busy) return '';
  if (blocked) return anyDone ? '' : blocked;
  const files = (n) => plural(n, anyDone ? 'new file' : 'file');
  const work = [ready ? `${files(ready)} will be converted to layout ${to}` : '',
    same ? `${files(same)} already in it put in the download as ${same === 1 ? 'it is' : 'they are'}` : ''].filter(Boolean).join(', and ');
  return `${work[0].toUpperCase()}${work.slice(1)}.${anyDone ? ' What is done stays in the download.' : ''}`;
}

// The question before action drops what was converted: a batch still running, or one finished
// whose download was not saved.
export const droppingQuestion = (running, action) =>
  `${running ? 'The conversion is still running' : 'The converted files have not been downloaded yet'}. ${action} drops them. Go on?`;

// After a row's Remove: what the download holds without the file (count: its files, or null when
// nothing is left), said only when something had been converted.
export function removedSentence(name, anyDone, count) {
  const left = !anyDone ? '' : count !== null ? ` The download now holds ${plural(count, 'file')}.` : ' Nothing is left to download.';
  return `Removed ${name}.${left}`;
}
