// The page's worker: runs scrivlet, compiled to a WebAssembly command for
// WASI, on one dropped file at a time, and zips finished documents. It is
// the program's only system: standard input is the file, read in blocks
// as the program asks; standard output becomes the document, kept as Blob
// parts so that the worker's memory does not grow with it; standard error
// is kept, for the page to show the program's own lines. Nothing here reads
// or writes anything else. Each job is answered with one message, whatever
// went wrong in it.
//
// Where the browser lets a WebAssembly call wait for a promise (JavaScript
// Promise Integration), the file is read as a stream into two buffers used
// in turn, the browser filling one while the program takes the other.
// Elsewhere each slice is read at once into a new buffer (FileReaderSync),
// which the collector frees only late, since the conversion gives it no
// idle moment: the worker's memory then grows by some hundreds of megabytes
// on a file of a gigabyte.
'use strict';

const WASI_ERRNO = {success: 0, badf: 8, inval: 28, io: 29, noent: 44, nosys: 52, spipe: 70};
const FILETYPE = {characterDevice: 2, regularFile: 4};
const READ_AHEAD = 8 * 1024 * 1024;  // bytes of the file read from the browser at once, at most
const PART_SIZE = 4 * 1024 * 1024;   // bytes of output gathered into one Blob part

let compiled = null;

// The program's exit, which unwinds the module's run.
class Exit {
  constructor(status) {
    this.status = status;
  }
}

// Output gathered into a buffer that is reused, each full buffer made a Blob.
class BlobSink {
  constructor(type) {
    this.type = type;
    this.parts = [];
    this.buffer = new Uint8Array(PART_SIZE);
    this.used = 0;
  }

  write(bytes) {
    let at = 0;
    while (at < bytes.length) {
      const take = Math.min(bytes.length - at, PART_SIZE - this.used);
      this.buffer.set(bytes.subarray(at, at + take), this.used);
      this.used += take;
      at += take;
      if (this.used === PART_SIZE) this.flush();
    }
  }

  flush() {
    if (this.used > 0) this.parts.push(new Blob([this.buffer.subarray(0, this.used)]));
    this.used = 0;
  }

  // Nothing written so far: the program makes its document anew.
  empty() {
    this.parts = [];
    this.used = 0;
  }

  blob() {
    this.flush();
    return new Blob(this.parts, {type: this.type});
  }
}

const CAN_SUSPEND = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

// A File read forward as a stream, into two buffers of READ_AHEAD bytes
// used in turn: while the program takes one, the browser fills the other.
// Rejects with what the browser throws when it cannot read the file.
class StreamSource {
  constructor(file) {
    this.file = file;
    this.spare = new ArrayBuffer(READ_AHEAD);
    this.passes = 0;
    this.start(new ArrayBuffer(READ_AHEAD));
  }

  start(buffer) {
    this.reader = this.file.stream().getReader({mode: 'byob'});
    this.slice = new Uint8Array(0);
    this.from = 0;
    this.position = 0;
    this.ended = false;
    this.next = this.fetch(buffer);
  }

  // The next slice of the file, into `buffer`; a failure waits for the
  // read that meets it.
  fetch(buffer) {
    const next = this.reader.read(new Uint8Array(buffer));
    next.catch(() => {});
    return next;
  }

  // Back to the file's start, for the program's second reading.
  rewind() {
    this.reader.cancel().catch(() => {});
    this.passes++;
    this.start(new ArrayBuffer(READ_AHEAD));
  }

  // A stream that fails says no more than "network error": reading the
  // file at once says why (moved, deleted, changed), and that is thrown.
  async whyRefused(error) {
    await this.file.arrayBuffer();
    throw error;
  }

  // Copies what is next into the view that `into` gives once the bytes are
  // there, since the module's memory must not be looked at across a wait.
  async read(into) {
    if (this.from === this.slice.length && !this.ended) {
      const {value, done} = await this.next.catch((error) => this.whyRefused(error));
      const spare = this.spare;
      if (value) this.spare = value.buffer;
      this.slice = done ? new Uint8Array(0) : value;
      this.from = 0;
      this.ended = done;
      if (!done) this.next = this.fetch(spare);
    }
    const target = into();
    const count = Math.min(target.length, this.slice.length - this.from);
    target.set(this.slice.subarray(this.from, this.from + count));
    this.from += count;
    this.position += count;
    return count;
  }
}

// A File read forward in slices of READ_AHEAD bytes, each at once; throws
// what the browser throws when it cannot read the file.
class FileSource {
  constructor(file) {
    this.file = file;
    this.reader = new FileReaderSync();
    this.slice = new Uint8Array(0);
    this.sliceStart = 0;
    this.position = 0;
    this.passes = 0;
  }

  rewind() {
    this.slice = new Uint8Array(0);
    this.sliceStart = 0;
    this.position = 0;
    this.passes++;
  }

  read(into) {
    into = into();
    if (this.position >= this.sliceStart + this.slice.length) {
      const end = Math.min(this.file.size, this.position + READ_AHEAD);
      if (end <= this.position) return 0;
      this.slice = new Uint8Array(this.reader.readAsArrayBuffer(this.file.slice(this.position, end)));
      this.sliceStart = this.position;
      // A slice of a file deleted since it was chosen reads as nothing:
      // reading the file at once says why.
      if (this.slice.length < end - this.position) {
        this.reader.readAsArrayBuffer(this.file);
        throw new DOMException('The file changed after it was chosen.', 'NotReadableError');
      }
    }
    const from = this.position - this.sliceStart;
    const count = Math.min(into.length, this.slice.length - from);
    into.set(this.slice.subarray(from, from + count));
    this.position += count;
    return count;
  }
}

// Runs the program once: its arguments, standard input from `source`,
// standard output into `sink`, standard error into `messages`. Resolves to
// the exit status.
async function runProgram(args, source, sink, messages) {
  let memory = null;
  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);
  const encoded = args.map((arg) => new TextEncoder().encode(arg + '\0'));
  // The three standard streams and what each is: standard input and output
  // are regular files of their own, so output goes in the program's large
  // pieces; standard error is a device, written line by line.
  const streams = [
    {type: FILETYPE.regularFile, inode: 1n},
    {type: FILETYPE.regularFile, inode: 2n},
    {type: FILETYPE.characterDevice, inode: 3n},
  ];
  // Fills the buffers of one fd_read, one after another until one is not
  // filled; with a source that waits, each after its promise, and the
  // result is a promise too.
  const readInto = (fd, iovecPointer, count, readPointer) => {
    if (fd !== 0) return WASI_ERRNO.badf;
    const buffers = iovecs(iovecPointer, count);
    let total = 0;
    const finish = () => {
      view().setUint32(readPointer, total, true);
      return WASI_ERRNO.success;
    };
    const fill = (index) => {
      if (index === buffers.length) return finish();
      const [at, length] = buffers[index];
      const took = (got) => {
        total += got;
        return got < length ? finish() : fill(index + 1);
      };
      const got = source.read(() => bytes().subarray(at, at + length));
      return got instanceof Promise ? got.then(took, refused) : took(got);
    };
    // The browser would not read the file: the program reports a failed
    // read, and the page says why, by the name of what the browser threw.
    const refused = (error) => {
      source.refusal = (error && error.name) || 'Error';
      return WASI_ERRNO.io;
    };
    try {
      return fill(0);
    } catch (error) {
      return refused(error);
    }
  };
  const iovecs = (pointer, count) => {
    const list = [];
    for (let i = 0; i < count; i++) {
      list.push([view().getUint32(pointer + 8 * i, true), view().getUint32(pointer + 8 * i + 4, true)]);
    }
    return list;
  };
  const wasi = {
    args_sizes_get(countPointer, sizePointer) {
      view().setUint32(countPointer, encoded.length, true);
      view().setUint32(sizePointer, encoded.reduce((sum, arg) => sum + arg.length, 0), true);
      return WASI_ERRNO.success;
    },
    args_get(argvPointer, bufferPointer) {
      for (const [i, arg] of encoded.entries()) {
        view().setUint32(argvPointer + 4 * i, bufferPointer, true);
        bytes().set(arg, bufferPointer);
        bufferPointer += arg.length;
      }
      return WASI_ERRNO.success;
    },
    fd_fdstat_get(fd, pointer) {
      if (!streams[fd]) return WASI_ERRNO.badf;
      bytes().fill(0, pointer, pointer + 24);
      view().setUint8(pointer, streams[fd].type);
      view().setBigUint64(pointer + 8, 0xFFFFFFFFFFFFFFFFn, true);
      view().setBigUint64(pointer + 16, 0xFFFFFFFFFFFFFFFFn, true);
      return WASI_ERRNO.success;
    },
    fd_fdstat_set_flags(fd) {
      return streams[fd] ? WASI_ERRNO.success : WASI_ERRNO.badf;
    },
    fd_filestat_get(fd, pointer) {
      if (!streams[fd]) return WASI_ERRNO.badf;
      bytes().fill(0, pointer, pointer + 64);
      view().setBigUint64(pointer, 1n, true);
      view().setBigUint64(pointer + 8, streams[fd].inode, true);
      view().setUint8(pointer + 16, streams[fd].type);
      view().setBigUint64(pointer + 24, 1n, true);
      view().setBigUint64(pointer + 32, BigInt(fd === 0 ? source.file.size : 0), true);
      return WASI_ERRNO.success;
    },
    // Standard output cut to nothing, when a document is made anew.
    fd_filestat_set_size(fd, size) {
      if (!streams[fd]) return WASI_ERRNO.badf;
      if (fd !== 1 || BigInt(size) !== 0n) return WASI_ERRNO.inval;
      sink.empty();
      return WASI_ERRNO.success;
    },
    fd_read: CAN_SUSPEND ? new WebAssembly.Suspending(async (...call) => readInto(...call))
                         : (...call) => readInto(...call),
    fd_write(fd, iovecPointer, count, writtenPointer) {
      if (fd !== 1 && fd !== 2) return WASI_ERRNO.badf;
      let total = 0;
      for (const [at, length] of iovecs(iovecPointer, count)) {
        if (fd === 1) sink.write(bytes().subarray(at, at + length));
        if (fd === 2) messages.push(bytes().slice(at, at + length));
        total += length;
      }
      view().setUint32(writtenPointer, total, true);
      return WASI_ERRNO.success;
    },
    // Back to the start: of standard input, to read the file again, and of
    // standard output, emptied, for a document made anew.
    fd_seek(fd, offset, whence, newOffsetPointer) {
      if ((fd !== 0 && fd !== 1) || BigInt(offset) !== 0n || (whence !== 0 && whence !== 1)) return WASI_ERRNO.spipe;
      if (fd === 0 && whence === 0) source.rewind();
      const position = fd === 0 ? source.position : 0;
      view().setBigUint64(newOffsetPointer, BigInt(position), true);
      return WASI_ERRNO.success;
    },
    fd_close: () => WASI_ERRNO.success,
    // What the program never needs here: no folders, no names, nothing to
    // wait for.
    fd_prestat_get: () => WASI_ERRNO.badf,
    fd_prestat_dir_name: () => WASI_ERRNO.badf,
    path_open: () => WASI_ERRNO.noent,
    poll_oneoff: () => WASI_ERRNO.nosys,
    proc_exit(status) {
      throw new Exit(status);
    },
  };
  const instance = new WebAssembly.Instance(compiled, {wasi_snapshot_preview1: wasi});
  memory = instance.exports.memory;
  const start = CAN_SUSPEND ? WebAssembly.promising(instance.exports._start) : instance.exports._start;
  let status = 0;
  try {
    await start();
  } catch (thrown) {
    if (!(thrown instanceof Exit)) throw thrown;
    status = thrown.status;
  }
  return status;
}

async function convert({id, file, courier, reading}) {
  const source = CAN_SUSPEND ? new StreamSource(file) : new FileSource(file);
  const sink = new BlobSink('application/rtf');
  let reported = 0;
  let pass = 0;
  const read = source.read.bind(source);
  const report = (got) => {
    // How far the reading has come; a file read again starts again.
    const done = file.size === 0 ? 1 : Math.min(1, source.position / file.size);
    if (source.passes !== pass) {
      pass = source.passes;
      reported = 0;
    }
    if (done - reported >= 0.01 || done === 1) {
      reported = done;
      postMessage({type: 'progress', id, done});
    }
    return got;
  };
  source.read = CAN_SUSPEND ? async (into) => report(await read(into)) : (into) => report(read(into));
  const messages = [];
  const status = await runProgram(['scrivlet-page', reading, courier ? 'courier' : 'times'], source, sink, messages);
  // The program's lines, each with its CR LF, as text.
  const lines = new TextDecoder().decode(new Uint8Array(messages.flatMap((part) => [...part])))
                    .split('\r\n').filter((line) => line !== '');
  postMessage({type: 'converted', id, status, document: status === 0 ? sink.blob() : null, lines,
               refusal: source.refusal || null});
}

// One .zip of the documents, each deflated as it is read.
async function zip({id, documents}) {
  const sink = new BlobSink('application/zip');
  let failure = null;
  const archive = new fflate.Zip((error, chunk) => {
    if (error) failure = error;
    else sink.write(chunk);
  });
  for (const {name, blob} of documents) {
    const entry = new fflate.ZipDeflate(name, {level: 6});
    archive.add(entry);
    const reader = blob.stream().getReader();
    for (let part = await reader.read(); !part.done; part = await reader.read()) entry.push(part.value, false);
    entry.push(new Uint8Array(0), true);
  }
  archive.end();
  if (failure) throw failure;
  postMessage({type: 'zipped', id, archive: sink.blob()});
}

onmessage = async (event) => {
  const message = event.data;
  try {
    if (message.type === 'start') {
      const binary = atob(message.module);
      const module = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) module[i] = binary.charCodeAt(i);
      compiled = new WebAssembly.Module(module);
      postMessage({type: 'started'});
    } else if (message.type === 'convert') {
      await convert(message);
    } else if (message.type === 'zip') {
      await zip(message);
    }
  } catch (error) {
    const reason = error && error.name && error.message ? error.name + ': ' + error.message : String(error);
    postMessage({type: message.type === 'start' ? 'startFailed' : 'failed', id: message.id, reason});
  }
};
