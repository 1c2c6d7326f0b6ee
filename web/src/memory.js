// Memory given back at once. An ArrayBuffer a worker is done with stays in memory until the
// collector next runs, and a worker reading thousands of files holds tens of megabytes of them by
// then, several times what it works on. A buffer transferred into a port whose other end is closed
// is detached from its owner and dropped with the message, which no one can receive.
let sink = null;

export function giveBack(buffer) {
  if (!sink) {
    const channel = new MessageChannel();
    channel.port2.close();
    sink = channel.port1;
  }
  try {
    sink.postMessage(null, [buffer]);
  } catch {}  // already given back, or memory that cannot be handed over: the collector takes it
}
