// The page's names and words, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { consoleMessage, outputNames, verdict } from '../src/names.js';

test('output names say the layout and never collide, letter case ignored', () => {
  assert.deepEqual(outputNames(['EUGENE 1987.WTH', 'a.wth', 'A.WTH', 'a.wth', 'noext', '.hidden'], 3), [
    'EUGENE 1987-layout3.WTH', 'a-layout3.wth', 'A-layout3 (2).WTH', 'a-layout3 (3).wth', 'noext-layout3.wth',
    '.hidden-layout3.wth',
  ]);
  assert.deepEqual(outputNames(['x-layout3.wth', 'x.wth'], 3), ['x-layout3-layout3.wth', 'x-layout3.wth']);
});

test('verdicts in kelbar-inspect\'s words', () => {
  assert.equal(verdict({ whole: 2 }), 'layout 2 (Microway), 24 whole records');
  assert.equal(verdict({ whole: null, leadMatch: 1, failedRecord: 13, fault: 'end of file' }),
    'not whole: it starts as layout 1 (Liant/RM), and record 13 fails there: end of file');
  assert.equal(verdict({ leadBytes: '6C 6F 72 65' }), 'matches no layout: its first bytes are 6C 6F 72 65');
  assert.equal(verdict({ leadBytes: null }), 'matches no layout: it is shorter than the 4 lead bytes');
  assert.equal(verdict({ tooLong: true }), 'not a weather file: longer than 16 MiB');
});

test('kelbar\'s message is found among the lines it printed', () => {
  const stopped = 'KELBAR - title\r\nnotice\r\n\r\nWeather Name: X\r\n        Year:   1987\r\n\r\n' +
    'Error in record 13: Incorrect record length for file type Liant/RM\r\nStop - Program terminated.\r\n\r\n';
  assert.equal(consoleMessage(stopped), 'Error in record 13: Incorrect record length for file type Liant/RM');
  assert.equal(consoleMessage('KELBAR - title\r\nnotice\r\n\r\n'), '');
});
