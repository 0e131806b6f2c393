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

  let worker;
  try {
    const source = new Blob([$('worker').textContent], {type: 'text/javascript'});
    worker = new Worker(URL.createObjectURL(source));
  } catch (error) {
    problem('This browser does not let the page start its converter here (' + error.message + ').');
    choose.disabled = true;
    return;
  }
  worker.postMessage({type: 'start', module: $('module').textContent.trim()});

  const jobs = new Map();  // id: the row of one file or of one zip
  const waiting = [];      // ids to send, one at a time
  let running = null;
  let nextId = 1;

  const send = () => {
    if (running !== null || waiting.length === 0) return;
    running = waiting.shift();
    worker.postMessage(jobs.get(running).message);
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
    return {item, bar, state};
  };

  // One batch: the files of one drop or one choice, in one font. One
  // document is downloaded as it is; several, as one .zip.
  const convertBatch = (files, courier) => {
    const batch = {left: files.length, documents: []};
    for (const file of files) {
      const id = nextId++;
      const job = row(file.name, courier ? 'Courier' : 'Times-Roman');
      job.file = file;
      job.batch = batch;
      job.message = {type: 'convert', id, file, courier};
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
      job.message = {type: 'zip', id, documents: batch.documents.map(({name, blob}) => ({name, blob}))};
      jobs.set(id, job);
      waiting.push(id);
      send();
    }
  };

  worker.onmessage = (event) => {
    const message = event.data;
    const job = jobs.get(message.id);
    if (message.type === 'progress') {
      job.bar.value = message.done;
      job.state.textContent = Math.floor(message.done * 100) + ' %';
      return;
    }
    running = null;
    if (message.type === 'converted' && message.document) {
      const name = job.file.name + '.rtf';
      const link = downloadLink(message.document, name);
      job.bar.value = 1;
      job.state.replaceChildren(link);
      job.batch.documents.push({name, blob: message.document, link});
    } else if (message.type === 'converted' || message.type === 'failed') {
      job.item.classList.add('failed');
      job.state.textContent = 'not converted';
      const what = job.file ? job.file.name : 'the .zip';
      problem('Could not read ' + what + ': the browser could not read it (it may have been moved, changed or ' +
              'deleted since it was chosen).');
    } else if (message.type === 'zipped') {
      job.bar.value = 1;
      const link = downloadLink(message.archive, 'scrivlet-documents.zip');
      job.state.replaceChildren(link);
      link.click();
    }
    if (job.batch && --job.batch.left === 0) finishBatch(job.batch);
    send();
  };

  const courier = () => document.querySelector('input[name="font"]:checked').value === 'courier';

  choose.addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) convertBatch([...picker.files], courier());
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
    if (files.length > 0) convertBatch(files, courier());
  });
})();
