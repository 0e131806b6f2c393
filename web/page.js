// The page: takes dropped or chosen files, has the worker convert them one
// at a time, and offers each document as NAME.rtf, or several at once as
// one .zip. It sends nothing anywhere: its Content-Security-Policy forbids
// every connection, and the browser enforces it.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const drop = $('drop');
  const picker = $('files');
  const choose = $('choose');
  const problems = $('problems');
  const results = $('results');

  // A line that says what went wrong; nothing else on the page is lost.
  const problem = (text) => {
    const line = document.createElement('li');
    line.textContent = text;
    problems.append(line);
    problems.hidden = false;
  };

  // The smallest module with a SIMD instruction: the conversion needs
  // WebAssembly with its 128-bit SIMD.
  const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
                                     65, 0, 253, 15, 11]);
  if (typeof WebAssembly !== 'object' || !WebAssembly.validate(SIMD_PROBE)) {
    problem('This browser cannot run the conversion: it needs WebAssembly with SIMD, which current Chrome, ' +
            'Edge, Firefox and Safari (16.4 and later) have.');
    choose.disabled = true;
    return;
  }

  // The converter runs in a worker, started again if it dies; a worker
  // that cannot start at all leaves nothing to convert with.
  const workerSource = URL.createObjectURL(new Blob([$('worker').textContent], {type: 'text/javascript'}));
  const moduleText = $('module').textContent.trim();
  let worker = null;
  let ready = false;
  let broken = false;

  const giveUp = (text) => {
    broken = true;
    problem(text);
    choose.disabled = true;
    for (const id of waiting.splice(0)) failRow(jobs.get(id), 'not converted');
    if (running !== null) failRow(jobs.get(running), 'not converted');
    running = null;
  };

  const startWorker = () => {
    ready = false;
    try {
      worker = new Worker(workerSource);
    } catch (error) {
      giveUp('This browser does not let the page start its converter here (' + error.message + ').');
      return;
    }
    worker.onmessage = (event) => answered(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      died(event.message || 'it stopped');
    };
    worker.postMessage({type: 'start', module: moduleText});
  };

  const jobs = new Map();  // id: the row of one file or of one zip
  const waiting = [];      // ids to send, one at a time
  let running = null;
  let nextId = 1;

  const send = () => {
    if (!ready || running !== null || waiting.length === 0) return;
    running = waiting.shift();
    worker.postMessage(jobs.get(running).message);
  };

  const failRow = (job, state) => {
    job.item.classList.add('failed');
    job.state.textContent = state;
  };

  const downloadLink = (blob, name) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = 'Download ' + name;
    return link;
  };

  const row = (title, detail) => {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = title;
    const more = document.createElement('span');
    more.className = 'detail';
    more.textContent = detail;
    const bar = document.createElement('progress');
    bar.max = 1;
    bar.value = 0;
    bar.setAttribute('aria-label', 'Converting ' + title);
    const state = document.createElement('span');
    state.className = 'state';
    state.textContent = 'waiting';
    item.append(name, more, bar, state);
    results.append(item);
    return {item, bar, state, more};
  };

  // The names of a .zip's entries, each its own, as a browser names
  // downloads: tabs.txt.rtf, then tabs (2).txt.rtf.
  const entryNames = (names) => {
    const taken = new Set();
    return names.map((name) => {
      const dot = name.indexOf('.', 1);
      const [stem, rest] = dot < 0 ? [name, ''] : [name.slice(0, dot), name.slice(dot)];
      let unique = name;
      for (let n = 2; taken.has(unique); n++) unique = stem + ' (' + n + ')' + rest;
      taken.add(unique);
      return unique;
    });
  };

  // One batch: the files of one drop or one choice, in one font. One
  // document is downloaded as it is; several, as one .zip.
  const convertBatch = (files, courier, reading) => {
    if (broken) return;
    const batch = {left: files.length, documents: []};
    for (const file of files) {
      const id = nextId++;
      const job = row(file.name, (courier ? 'Courier' : 'Times-Roman') + ', ' + READINGS[reading]);
      job.file = file;
      job.font = courier ? 'Courier' : 'Times-Roman';
      job.batch = batch;
      job.message = {type: 'convert', id, file, courier, reading};
      jobs.set(id, job);
      waiting.push(id);
    }
    send();
  };

  const finishBatch = (batch) => {
    if (batch.documents.length === 1) {
      batch.documents[0].link.click();
    } else if (batch.documents.length > 1) {
      const id = nextId++;
      const job = row('scrivlet-documents.zip', batch.documents.length + ' documents');
      const names = entryNames(batch.documents.map(({name}) => name));
      job.message = {type: 'zip', id, documents: batch.documents.map(({blob}, i) => ({name: names[i], blob}))};
      jobs.set(id, job);
      waiting.push(id);
      send();
    }
  };

  // Why the browser would not read a file, by the name of what it threw.
  const REFUSALS = {
    NotFoundError: 'it was moved or deleted after it was chosen; choose it again where it is now.',
    NotReadableError: 'it changed after it was chosen, or this browser may not read it; choose it again.',
  };

  // What the program said of a file, its standard input named as the file.
  const linesOf = (message, name) => message.lines.map((line) => {
    const named = line.split('standard input').join(name);
    if (message.refusal && line.startsWith('Could not read')) {
      return named + ': ' + (REFUSALS[message.refusal] ||
                             'the browser refused to read it (' + message.refusal + '); choose it again.');
    }
    return named;
  });

  // What the program said of a document it made, under its row: each thing
  // to check, then, for those who want to know, the characters it keeps as
  // Unicode, each isolated, so that one of a right-to-left script does not
  // carry its neighbours' counts with it, and the list wraps.
  const said = (job, lines) => {
    const taken = (prefix) => lines.filter((line) => line.startsWith(prefix)).map((line) => line.slice(prefix.length));
    const notes = taken('note: ');
    if (notes.length > 0) {
      const list = document.createElement('ul');
      list.className = 'notes';
      for (const note of notes) {
        const item = document.createElement('li');
        item.textContent = note;
        list.append(item);
      }
      job.item.append(list);
    }
    const heading = taken('details: ');
    if (heading.length === 0) return;
    const details = document.createElement('details');
    details.className = 'kept';
    const summary = document.createElement('summary');
    summary.textContent = heading[0];
    const list = document.createElement('ul');
    for (const kept of taken('kept: ')) {
      const item = document.createElement('li');
      const space = kept.indexOf(' ');
      if (kept.startsWith('and ') || space < 0) {
        item.textContent = kept;
      } else {
        const character = document.createElement('bdi');
        character.dir = 'auto';
        character.textContent = kept.slice(0, space);
        item.append(character, kept.slice(space));
      }
      list.append(item);
    }
    details.append(summary, list);
    job.item.append(details);
  };

  const answered = (message) => {
    if (message.type === 'started') {
      ready = true;
      send();
      return;
    }
    if (message.type === 'startFailed') {
      giveUp('The converter could not start: ' + message.reason + '.');
      return;
    }
    const job = jobs.get(message.id);
    if (message.type === 'progress') {
      job.bar.value = message.done;
      job.state.textContent = Math.floor(message.done * 100) + ' %';
      return;
    }
    running = null;
    if (message.type === 'converted' && message.document) {
      said(job, message.lines);
      const name = job.file.name + '.rtf';
      const link = downloadLink(message.document, name);
      job.bar.value = 1;
      job.state.replaceChildren(link);
      job.batch.documents.push({name, blob: message.document, link});
    } else if (message.type === 'converted') {
      failRow(job, 'not converted');
      const lines = linesOf(message, job.file.name);
      if (lines.length === 0) lines.push('Could not convert ' + job.file.name + ': the program ended with status ' +
                                         message.status + '.');
      lines.forEach(problem);
    } else if (message.type === 'failed' && job.file) {
      failRow(job, 'not converted');
      problem('Could not convert ' + job.file.name + ': the converter stopped (' + message.reason + ').');
    } else if (message.type === 'failed') {
      failRow(job, 'not made');
      problem('Could not make scrivlet-documents.zip: ' + message.reason + '.');
    } else if (message.type === 'zipped') {
      job.bar.value = 1;
      const link = downloadLink(message.archive, 'scrivlet-documents.zip');
      job.state.replaceChildren(link);
      link.click();
    }
    finished(job);
  };

  const finished = (job) => {
    if (job.batch && --job.batch.left === 0) finishBatch(job.batch);
    send();
  };

  // The worker itself died: the file it was on fails with its line, and a
  // new worker takes the next one. One that dies before it has started
  // cannot convert anything.
  const died = (reason) => {
    worker.terminate();
    if (!ready) {
      giveUp('The converter could not start: ' + reason + '.');
      return;
    }
    const job = running === null ? null : jobs.get(running);
    running = null;
    if (job) {
      failRow(job, job.file ? 'not converted' : 'not made');
      problem('Could not ' + (job.file ? 'convert ' + job.file.name : 'make scrivlet-documents.zip') +
              ': the converter stopped (' + reason + ').');
    }
    startWorker();
    if (job) finished(job);
  };

  startWorker();

  const courier = () => document.querySelector('input[name="font"]:checked').value === 'courier';
  const reading = () => document.querySelector('input[name="reading"]:checked').value;
  const READINGS = {'as-saved': 'as saved', 'utf-8': 'as UTF-8', 'windows-1252': 'as Windows-1252',
                    'as-written': 'as written'};

  choose.addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) convertBatch([...picker.files], courier(), reading());
    picker.value = '';
  });

  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('dragover', (event) => event.preventDefault());
  // Files dropped anywhere on the page count; a folder is named, not read.
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const files = [];
    for (const item of event.dataTransfer.items) {
      if (item.kind !== 'file') continue;
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (entry && entry.isDirectory) {
        problem(entry.name + ' is a folder: open it and drop the files in it.');
        continue;
      }
      const file = item.getAsFile();
      if (file) files.push(file);
    }
    if (files.length > 0) convertBatch(files, courier(), reading());
  });
})();
