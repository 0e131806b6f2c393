#!/usr/bin/env python3
"""Opens what scrivlet writes in real RTF readers and compares the text they
read with the input.

- LibreOffice, headless, all documents in one call (it starts slowly): the
  text must be the input, decoded as Mac Roman, with CR LF line ends
  (LibreOffice ends the last line with one, where the input does not). In
  Courier it is the input exactly; in the default font each space of a run
  of two or more comes back with a six-per-em space (U+2006) before it, as
  the README says;
- pandoc, whose Mac Roman table differs from the standard one above 127 and
  whose plain text keeps neither tabs, runs of spaces nor blank lines: the
  ASCII words must be the input's, with everything above 127 taken as a
  space on both sides.

Usage: check_readers.py path/to/scrivlet
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PRINTABLE = bytes(range(32, 127))
SPACES = b"  two at the start\r\none  two   three    four\r\nat the end  \r\nbefore \t  a tab\r\n"


def as_libreoffice_shows(text, word):
    """The input as LibreOffice reads it in the font that `word` chooses."""
    if "c" in word:
        return text
    return re.sub(r" {2,}", lambda run: "\u2006 " * len(run.group()), text)


# name: (option word, input bytes)
DOCUMENTS = {
    "printable.txt": ("-", PRINTABLE + b"\r\n" + PRINTABLE[::-1] + b"\r\n"),
    "layout.txt": ("-", b"Dear {friend},\r\n\tC:\\path\\to\\file\r\n\r\n"
                        b"\ttwo\ttabs {nested {braces}} \\\\ and \\{ \\}\r\nlast line"),
    "high-bytes.txt": ("-", bytes(range(128, 256)) + b"\r\n" + b"caf\x8e na\x95ve \xa5 \xdb 50\xa2\r\n"),
    "courier.txt": ("-c", b"In Courier:\r\n\tindented {x} \\ \xe9\xe8\r\n"),
    "spaces.txt": ("-", SPACES),
    "spaces-courier.txt": ("-c", SPACES),
}


def soffice_text(folder, documents, options="UTF8,CRLF"):
    """What LibreOffice reads in each document, converted in one call to
    text with the filter's `options` (its encoding, and its line end where
    not the system's)."""
    out = os.path.join(folder, "soffice")
    profile = "file://" + os.path.join(folder, "profile")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile,
                    "--convert-to", "txt:Text (encoded):" + options, "--outdir", out] + documents,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    texts = {}
    for document in documents:
        name = os.path.join(out, os.path.splitext(os.path.basename(document))[0] + ".txt")
        # A document that LibreOffice cannot read leaves no text behind.
        if os.path.exists(name):
            with open(name, "rb") as f:
                texts[document] = f.read().decode("utf-8-sig")
    return texts


def pandoc_text(document):
    """What pandoc reads in a document; None when it cannot read it."""
    done = subprocess.run(["pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", document],
                          capture_output=True, timeout=120)
    return done.stdout.decode("utf-8") if done.returncode == 0 else None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("soffice", "pandoc") if shutil.which(tool) is None]
    if missing:
        sys.exit("check_readers.py: missing %s (Debian packages libreoffice-writer-nogui, pandoc)"
                 % " and ".join(missing))
    failures = []
    with tempfile.TemporaryDirectory(prefix="scrivlet-readers-") as folder:
        documents = []
        for name, (word, data) in DOCUMENTS.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            subprocess.run([program, word, name], cwd=folder, check=True)
            documents.append(os.path.join(folder, name + ".rtf"))

        office = soffice_text(folder, documents)
        for (name, (word, data)), document in zip(DOCUMENTS.items(), documents):
            want = as_libreoffice_shows(data.decode("mac_roman"), word)
            if not want.endswith("\r\n"):
                want += "\r\n"
            got = office.get(document)
            if got is None:
                failures.append("LibreOffice could not read %s" % name)
            elif got != want:
                failures.append("LibreOffice read %s as\n  %r\nnot\n  %r" % (name, got, want))
            ascii_words = bytes(b if b < 128 else 32 for b in data).decode("ascii").split()
            text = pandoc_text(document)
            got_words = None if text is None else "".join(c if c.isascii() else " " for c in text).split()
            if got_words is None:
                failures.append("pandoc could not read %s" % name)
            elif got_words != ascii_words:
                failures.append("pandoc read the words of %s as\n  %r\nnot\n  %r" % (name, got_words, ascii_words))
    for failure in failures:
        print("FAIL " + failure)
    print("readers: %d documents, %s" % (len(DOCUMENTS), "failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
