// A few workers, each with its own instance of kelbar's core: a batch is shared out among them a
// few files at a time, and the results come back in the batch's order.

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

export class WorkerPool {
  constructor(url, count, onReady) {
    this.workers = [];
    this.jobs = new Map();
    this.nextJob = 1;
    this.readLimit = Infinity;
    let waiting = count;
    for (let n = 0; n < count; ++n) {
      const worker = new Worker(url);
      worker.onmessage = ({ data }) => {
        if (data.type === 'ready') {
          this.workers.push(worker);
          this.readLimit = data.texts.sizeLimit;
          if (--waiting === 0) onReady(data.texts);
        } else if (data.type === 'progress') {
          const job = this.jobs.get(data.job);
          job?.onProgress(job.items[data.index], data.fraction);
        } else {
          this.#result(worker, data);
        }
      };
    }
  }

  get size() {
    return this.workers.length;
  }

  // Runs kind on every item; onResult(item, result, index) in the items' order, then onEnd(). chunk:
  // the items a worker takes at a time; onProgress(item, fraction done), as a worker reports it on
  // an item that takes long. Returns a function that cancels the rest.
  run(kind, items, extra, onResult, onEnd, chunk = 6, onProgress = () => {}) {
    const job = { id: this.nextJob++, kind, items, extra, onResult, onEnd, onProgress, results: new Map(), next: 0, sent: 0, chunk };
    this.jobs.set(job.id, job);
    if (items.length === 0) this.#finish(job);
    // Three messages ahead for each worker, so that none waits for the page between them.
    else for (const worker of [...this.workers, ...this.workers, ...this.workers]) this.#send(job, worker);
    return () => {
      if (!this.jobs.delete(job.id)) return;
      for (const worker of this.workers) worker.postMessage({ type: 'cancel', job: job.id });
    };
  }

  // The files' bytes are read here and handed over (transferred, not copied): handing a worker the
  // files themselves costs the page far more, file by file. A file too large to be judged is not
  // read at all (the worker gets its size); an archive goes as its Blob, which the worker reads a
  // piece at a time. An item's size, when it has one, is the size of its bytes once unpacked. An item
  // without a file (a row of the report) goes as it is.
  async #send(job, worker) {
    if (job.sent >= job.items.length) return;
    const from = job.sent;
    job.sent = Math.min(job.items.length, from + job.chunk);
    const items = await Promise.all(job.items.slice(from, job.sent).map(async ({ blob, asBlob, ...item }, n) => ({
      size: blob?.size, ...item, index: from + n, ...(asBlob ? { blob } : blob ? await readBytes(blob, this.readLimit) : {}),
    })));
    if (!this.jobs.has(job.id)) return;
    worker.postMessage({ type: job.kind, job: job.id, items, ...job.extra }, items.map((i) => i.bytes).filter(Boolean));
  }

  #result(worker, { job: id, index, result, last }) {
    const job = this.jobs.get(id);
    if (!job) return;
    job.results.set(index, result);
    if (last) this.#send(job, worker);
    while (job.results.has(job.next)) {
      const r = job.results.get(job.next);
      job.results.delete(job.next);
      job.onResult(job.items[job.next], r, job.next);
      ++job.next;
      if (!this.jobs.has(id)) return;  // cancelled by onResult
    }
    if (job.next === job.items.length) this.#finish(job);
  }

  #finish(job) {
    this.jobs.delete(job.id);
    job.onEnd();
  }
}
