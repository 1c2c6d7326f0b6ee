// A few workers, each with its own instance of kelbar's core: a batch is shared out among them a
// few files at a time, and the results come back in the batch's order. A worker that fails (its
// work throws, it dies) or stops answering is let go: the file it was on is given back as not done,
// saying why, the other files it held go to the workers left, and another worker takes its place.

// A file's bytes, or none when it is too large to be read; a file the browser cannot read (moved or
// deleted since it was chosen, locked, a folder) is marked so, and the batch goes on without it.
async function readBytes(blob, limit) {
  if (blob.size > limit) return { bytes: null };
  try {
    return { bytes: await blob.arrayBuffer() };
  } catch {
    return { bytes: null, unreadable: true };
  }
}

// How long a worker with work in hand may say nothing before it is taken to have stopped: a file
// takes it milliseconds, and an archive read long reports its progress as it goes. A test may set
// another time, or 'by hand': then a worker is taken to have stopped only when the test calls
// kelbarWorkersSilent(), and every worker with work in hand then is.
const silenceLimit = () => globalThis.kelbarWorkerSilence ?? 60000;

// Why a file was not done: the worker on it failed (message: its error's), or stopped answering
// (message null), or the browser never finished reading the file for it (read).
const doing = { inspect: 'reading', convert: 'converting', report: 'making' };
const lostReason = (kind, { message, read }) =>
  (read ? 'the browser never finished reading it' : `the page's worker ${doing[kind]} it ${message === null ? 'stopped answering' : `failed (${message})`}`);

// What a file the worker lost stands for, as each kind of work hands it back, saying why: an
// inspected file (an archive's share but its first adds nothing), a conversion not run (which
// Convert tries again), a line of the report not made.
const lostResults = {
  inspect: (item, reason) => ({ files: item.part > 0 ? [] : [{ name: item.name, size: item.blob?.size ?? 0,
    inspection: { lost: `It was not read: ${reason}. Remove it and add it again to try once more.` } }] }),
  convert: (item, reason) => ({ lost: `It was not converted: ${reason}. Convert tries it again.`, offered: false, ran: false, zipped: null, entry: null }),
  report: (item, reason) => ({ lost: `The CSV report was not made: ${reason}. Save the report again to try once more.` }),
};

export class WorkerPool {
  #url;
  #waiting;   // workers still starting before the page is first ready
  #onReady;
  #posted = 0;  // messages posted so far: a worker takes them in this order

  constructor(url, count, onReady) {
    this.workers = [];  // those ready: { worker, inFlight: [{ job, indices }], timer, ready, gone }
    this.jobs = new Map();
    this.nextJob = 1;
    this.readLimit = Infinity;
    this.#url = url;
    this.#waiting = count;
    this.#onReady = onReady;
    for (let n = 0; n < count; ++n) this.#start();
    if (silenceLimit() === 'by hand') globalThis.kelbarWorkersSilent = () => this.workers.filter((w) => w.inFlight.length).forEach((w) => this.#fail(w, null));
  }

  get size() {
    return this.workers.length;
  }

  #start() {
    const state = { worker: new Worker(this.#url), inFlight: [], timer: null, ready: false, gone: false };
    state.worker.onmessage = ({ data }) => {
      if (state.gone) return;
      this.#heard(state);
      if (data.type === 'ready') {
        state.ready = true;
        this.workers.push(state);
        this.readLimit = data.texts.sizeLimit;
        this.texts = data.texts;
        if (this.#waiting > 0 && --this.#waiting === 0) this.#onReady(data.texts);
        for (const job of this.jobs.values()) this.#feed(job, [state]);
      } else if (data.type === 'progress') {
        const job = this.jobs.get(data.job);
        job?.onProgress(job.items[data.index], data.fraction);
      } else if (data.type === 'failed') {
        this.#fail(state, data.message);
      } else {
        this.#result(state, data);
      }
    };
    state.worker.onerror = (e) => {
      e.preventDefault();
      this.#fail(state, e.message || 'an error');
    };
    state.worker.onmessageerror = () => this.#fail(state, 'a message it could not read');
  }

  // Runs kind on every item; onResult(item, result, index) in the items' order, then onEnd(). chunk:
  // the items a worker takes at a time; onProgress(item, fraction done), as a worker reports it on
  // an item that takes long. An item a failed worker lost comes with lostResults' result. Returns a
  // function that cancels the rest.
  run(kind, items, extra, onResult, onEnd, chunk = 6, onProgress = () => {}) {
    const job = { id: this.nextJob++, kind, items, extra, onResult, onEnd, onProgress, results: new Map(), next: 0, sent: 0, chunk, again: [] };
    this.jobs.set(job.id, job);
    if (items.length === 0) this.#finish(job);
    else this.#feed(job, this.workers);
    return () => {
      if (!this.jobs.delete(job.id)) return;
      for (const state of this.workers) {
        // What the worker still held of it will not be answered.
        state.inFlight = state.inFlight.filter((m) => m.job !== job.id);
        this.#heard(state);
        state.worker.postMessage({ type: 'cancel', job: job.id });
      }
    };
  }

  // Three messages ahead for each worker, so that none waits for the page between them; handed out
  // in turn, so that each worker has a share of an archive read a piece at a time.
  #feed(job, workers) {
    for (let round = 0; round < 3; ++round) {
      for (const state of workers) if (state.inFlight.filter((m) => m.job === job.id).length <= round) this.#send(job, state);
    }
  }

  // The next items of a job for a worker: those a failed worker left first, then a chunk of the rest.
  #take(job) {
    if (job.again.length) return job.again.splice(0, job.chunk);
    const from = job.sent;
    job.sent = Math.min(job.items.length, from + job.chunk);
    return Array.from({ length: job.sent - from }, (_, n) => from + n);
  }

  // The files' bytes are read here and handed over (transferred, not copied): handing a worker the
  // files themselves costs the page far more, file by file. A file too large to be judged is not
  // read at all (the worker gets its size); an archive goes as its Blob, which the worker reads a
  // piece at a time. An item's size, when it has one, is the size of its bytes once unpacked. An item
  // without a file (a row of the report) goes as it is. The items are the worker's from the start,
  // so that a read that never ends counts as the worker's silence.
  async #send(job, state) {
    const indices = this.#take(job);
    if (indices.length === 0) return;
    const message = { job: job.id, indices, unread: new Set(indices) };
    state.inFlight.push(message);
    if (state.timer === null) this.#heard(state);
    const items = await Promise.all(indices.map(async (index) => {
      const { blob, asBlob, ...item } = job.items[index];
      const read = asBlob ? { blob } : blob ? await readBytes(blob, this.readLimit) : {};
      message.unread.delete(index);
      return { size: blob?.size, ...item, index, ...read };
    }));
    if (!this.jobs.has(job.id) || state.gone || !state.inFlight.includes(message)) return;
    message.posted = ++this.#posted;
    state.worker.postMessage({ type: job.kind, job: job.id, items, ...job.extra }, items.map((i) => i.bytes).filter(Boolean));
  }

  // A word from a worker: its silence is counted afresh while it holds work.
  #heard(state) {
    clearTimeout(state.timer);
    const limit = silenceLimit();
    state.timer = state.inFlight.length && !state.gone && limit !== 'by hand' ? setTimeout(() => this.#fail(state, null), limit) : null;
  }

  #result(state, { job: id, index, result, last }) {
    const message = state.inFlight.find((m) => m.job === id && m.indices.includes(index));
    if (message) {
      message.indices.splice(message.indices.indexOf(index), 1);
      if (last) state.inFlight.splice(state.inFlight.indexOf(message), 1);
    }
    this.#heard(state);
    const job = this.jobs.get(id);
    if (!job) return;
    if (last) this.#send(job, state);
    this.#deliver(job, index, result);
  }

  #deliver(job, index, result) {
    job.results.set(index, result);
    while (job.results.has(job.next)) {
      const r = job.results.get(job.next);
      job.results.delete(job.next);
      job.onResult(job.items[job.next], r, job.next);
      ++job.next;
      if (!this.jobs.has(job.id)) return;  // cancelled by onResult
    }
    if (job.next === job.items.length) this.#finish(job);
  }

  // A worker failed (message: its error's) or stopped answering (message null). It does one message
  // at a time, in the order they were posted, its items in order: the first it has not answered is
  // the one it was on, and comes back as lost; the rest it held go to the workers left, and to the
  // one started in its place. With none posted unanswered, the first still being read was the one.
  #fail(state, message) {
    if (state.gone) return;
    state.gone = true;
    clearTimeout(state.timer);
    state.worker.terminate();
    this.workers = this.workers.filter((w) => w !== state);
    const held = state.inFlight.filter((m) => this.jobs.has(m.job) && m.indices.length).sort((a, b) => (a.posted ?? Infinity) - (b.posted ?? Infinity));
    if (!state.ready) {
      // One that never started is not started again; the page is ready with the others.
      if (this.#waiting > 0 && --this.#waiting === 0 && this.workers.length) this.#onReady(this.texts);
      return;
    }
    this.#start();
    const first = held[0], read = first && first.posted === undefined;
    const lost = read ? first.indices.find((index) => first.unread.has(index)) ?? first.indices[0] : first?.indices[0];
    for (const { job: id, indices } of held) {
      const job = this.jobs.get(id);
      job.again.push(...indices.filter((index) => index !== lost || id !== first.job));
      job.again.sort((a, b) => a - b);
    }
    if (first) {
      const job = this.jobs.get(first.job);
      this.#deliver(job, lost, lostResults[job.kind](job.items[lost], lostReason(job.kind, { message, read })));
    }
    for (const { job: id } of held) {
      const job = this.jobs.get(id);
      if (job) this.#feed(job, this.workers);
    }
  }

  #finish(job) {
    this.jobs.delete(job.id);
    job.onEnd();
  }
}
