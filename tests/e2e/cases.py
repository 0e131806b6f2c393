"""What the program does, case by case: command line, streams, files before
and after, all byte for byte."""

from expected import COURIER, USAGE, VERSION, doc, document, fixed_text
from letters import expected as letters_expected
from letters import texts as letter_texts
from harness import (ANSI_MESSAGES, CLOSED_DESCRIPTORS, LIMITS, LINKS, LINUX_FILES, MERGED, MESSAGES, MODES, NAME_BYTES,
                     NONBLOCKING, PATH_LIMIT, SIGPIPE, UNPRIVILEGED, UTF8_COMMAND, WINDOWS_FILES, X86_64_CPUS,
                     BrokenPipe, Case, Directory, FileInFolder, HardLink, HeldOpen, Here, LateNonBlockingPipeOut,
                     MessagesIn, NonBlockingPipeIn, ReadOnlyFolder, Symlink, Unreadable, WithMode)

NOTES = b"Dear {friend},\r\n\tC:\\path\r\n"
NOTES_DOC = doc(b"Dear \\{friend\\},\r\n\\par \\tab C:\\\\path\r\n\\par ")
A, A_DOC = b"alpha", doc(b"alpha")
B, B_DOC = b"beta\r\n", doc(b"beta\r\n\\par ")

BIG = b"x" * 5000  # more than a block of standard output
BIG_DOC = doc(BIG)
LARGE = b"Line {n}\tof\\text\r\n" * 150000  # 3 MB, far more than a pipe holds


def open_failed(name):
    return b"Could not open " + name + b"\r\n"


def long_name(length):
    return "n" * length


STANDARD_BLOCK = 4096  # characters, counted before LF becomes CR LF


def through_shared_file(writes):
    """What standard output and standard error leave in the one file they
    share (`> log 2>&1`), for `writes`, a list of (stream, bytes as they
    reach a file) in the order the program makes them. Each stream holds
    its characters and sends its first 4096 once a character past them is
    held; at the end standard output is written out, then standard error."""
    held = {"out": b"", "err": b""}
    log = b""

    def first_chars(text, count):
        at = 0
        while count:
            at += 2 if text[at:at + 2] == b"\r\n" else 1
            count -= 1
        return at

    for stream, data in writes:
        held[stream] += data
        while len(held[stream].replace(b"\r\n", b"\n")) > STANDARD_BLOCK:
            cut = first_chars(held[stream], STANDARD_BLOCK)
            log += held[stream][:cut]
            held[stream] = held[stream][cut:]
    return log + held["out"] + held["err"]


def many_documents_and_messages():
    """-O over small documents that end in line feeds, with missing names
    between them, so that both streams cut several blocks."""
    args, files, writes = ["-O"], {}, []
    for i in range(300):
        name = "d%03d" % i
        data = b"line %d\r\n" % i * (i % 5 + 1)
        files[name] = data
        args.append(name)
        writes.append(("out", document(data)))
        if i % 3:
            gone = b"gone-and-never-there-%03d" % i
            args.append(gone.decode())
            writes.append(("err", open_failed(gone)))
    return args, files, through_shared_file(writes)


def windows_with_crlf_beside_controls():
    """64-byte windows, each with a CR LF in one of its four chunks and a
    chunk of nothing but bytes below LF or just above it beside it (with a
    lone CR among them, and without), at every offset."""
    data = b""
    for controls in (bytes(range(1, 10)) + b"\x0b\x0c\x01\x02\x03\x04\x05",
                     bytes(range(1, 10)) + b"\x0b\x0c\x0d\x02\x03\x04\x05"):
        for chunk in range(4):
            for offset in range(16):
                window = bytearray(b"p" * 64)
                beside = chunk + 1 if chunk < 3 else chunk - 1
                window[16 * beside:16 * beside + 16] = controls
                at = 16 * chunk + offset
                window[at:at + 2] = b"\r\n"
                data += bytes(window[:64])
    return data


# Ten bytes each, most of them escaped, so that the document is several
# blocks of standard output.
PIECES = tuple(b"%09d\n" % i if i % 3 == 0 else bytes(range(0x80 + i % 100, 0x8a + i % 100)) for i in range(400))

# Names in scripts that no one ANSI code page holds together; their
# messages in code page 1252, where each character it lacks is one ?.
LATIN, GREEK = b"latin O\r\n", b"greek omega\r\n"
SCRIPTS = ["Ωmega.txt", "Ελληνικά.txt", "日本語.txt", "😀.txt", "café.txt"]
SCRIPTS_IN_1252 = [b"?mega.txt", b"????????.txt", b"???.txt", b"?.txt", b"caf\xe9.txt"]
# A path of 304 characters, in folders of 60.
DEEP = "/".join(["d" * 60] * 5) + "/deep.txt"
PRESS_ENTER = b"Press Enter to close this window.\r\n"
DROP_HELP = b"Drop text files on this program's icon: letter.txt becomes letter.txt.rtf beside it, in Times-Roman.\r\n"
ODD_NAME = "a & b %PATH% ^x.txt"

MANY_ARGS, MANY_FILES, MANY_LOG = many_documents_and_messages()
WINDOWS = windows_with_crlf_beside_controls()
FORTY = ["n%02d" % i for i in range(40)]
FOLDERS = ["dir%02d" % i for i in range(40)]
# Whole windows and a tail: literal stretches, escapes, line ends.
SCANNED = WINDOWS + NOTES * 40 + bytes(range(256)) * 4 + b"tail"


def drop_missing(name):
    return (b"Could not open " + name + b": there is no file of that name; it may have been moved, renamed or"
            b" deleted\r\n")


def summary(made, files, failed=()):
    """The line that ends a drop target's run of more than one file."""
    if not failed:
        return b"Made all %d documents.\r\n" % files
    return b"Made %d of %d documents; not made: %s.\r\n" % (made, files, b", ".join(failed))


DROP_AGAIN = b", then drop the text again"


def drop_failures():
    """What a drop target says of each failure: the reason the system gave,
    in words a person can act on, then the line that sums the run up. A
    document replaced keeps the old one's permissions, and through a link
    the file it names is replaced. Its console is not its own here, so it
    does not wait."""
    folder_words = (b": you are not allowed to write in its folder; copy the text to a folder of your own, such as"
                    b" Documents, and drop it from there")
    long_words = b": its name is too long for the system; give the text a shorter name" + DROP_AGAIN
    long_path = "/".join(["p" * 200] * 21) + "/x.txt"
    return [
        Case("a drop target on a file the user may not read", ["secret.txt", "a"], program="scrivlet-drop",
             files={"secret.txt": Unreadable(A), "a": A}, created={"a.rtf": A_DOC},
             stderr=b"Could not open secret.txt: you are not allowed to read it\r\n" +
             summary(1, 2, [b"secret.txt (not allowed to read it)"]), unprivileged=True, needs=(UNPRIVILEGED,)),
        Case("a drop target on a file in a folder the user may not write in", ["in/f.txt"], program="scrivlet-drop",
             files={"in/f.txt": A, "in": ReadOnlyFolder()},
             stderr=b"Could not create in/f.txt.rtf" + folder_words + b"\r\n", unprivileged=True,
             needs=(UNPRIVILEGED,)),
        Case("a drop target on a file whose old document is read-only", ["a"], program="scrivlet-drop",
             files={"a": A, "a.rtf": WithMode(b"old", 0o444)},
             stderr=b"Could not create a.rtf: the old document is read-only; clear Read-only in its Properties, or"
                    b" delete it" + DROP_AGAIN + b"\r\n", unprivileged=True, needs=(UNPRIVILEGED, MODES)),
        Case("a drop target on a file whose document's name is too long", [long_name(252), "a"],
             program="scrivlet-drop", files={long_name(252): A, "a": A}, created={"a.rtf": A_DOC},
             stderr=b"Could not create " + long_name(252).encode() + b".rtf" + long_words + b"\r\n" +
             summary(1, 2, [long_name(252).encode() + b" (its name is too long)"])),
        Case("a drop target on a file whose path is too long", [long_path], program="scrivlet-drop",
             stderr=b"Could not open " + long_path.encode() + b": its path is too long for the system; move it to a"
                    b" folder with a shorter path\r\n", needs=(PATH_LIMIT,)),
        Case("a drop target on a file whose folder is not there", ["gone/a.txt"], program="scrivlet-drop",
             stderr=b"Could not open gone/a.txt: its folder is not there; it may have been moved, renamed or"
                    b" deleted\r\n"),
        Case("a drop target with a folder in the way of the document", ["a", "b"], program="scrivlet-drop",
             files={"a": A, "a.rtf": Directory(), "b": B}, created={"b.rtf": B_DOC},
             stderr=b"Could not create a.rtf: a folder of that name is in the way\r\n" +
             summary(1, 2, [b"a (a folder is in the way)"])),
        Case("a drop target's document that is the input itself", ["a"], program="scrivlet-drop",
             files={"a": A, "a.rtf": HardLink("a")},
             stderr=b"Could not write a.rtf: it is the input file\r\n", needs=(LINKS,)),
        Case("a drop target replaces an old document", ["a"], program="scrivlet-drop",
             files={"a": A, "a.rtf": b"old"}, changed={"a.rtf": A_DOC}),
        Case("a drop target on Windows keeps a read-only old document, and says why", ["a"],
             program="scrivlet-drop", files={"a": A, "a.rtf": WithMode(b"old", 0o444)},
             stderr=b"Could not write a.rtf: the old document is read-only; clear Read-only in its Properties, or"
                    b" delete it, then drop the text again; the old a.rtf is kept as it was\r\n", status=1,
             needs=(WINDOWS_FILES,)),
        Case("a drop target on Windows on a name it refuses, and on a drive that is not there",
             ["bad?.txt", "Q:\\a.txt"], program="scrivlet-drop", files={"bad?.txt": A},
             stderr=b"Could not open bad?.txt: the system does not take that name\r\n"
                    b"Could not open Q:\\a.txt: the drive it is on is not there; connect it, then drop the text"
                    b" again\r\n" +
                    summary(0, 2, [b"bad?.txt (a name the system refuses)", b"Q:\\a.txt (its drive is not there)"]),
             needs=(WINDOWS_FILES,)),
        Case("a drop target replaces a document, and it keeps the old one's permissions", ["a"],
             program="scrivlet-drop", files={"a": A, "a.rtf": WithMode(b"old", 0o600)}, stdin=HeldOpen(),
             changed={"a.rtf": A_DOC}, modes={"a.rtf": 0o600}, needs=(MODES,)),
        Case("a drop target replaces the file a link names, and the link stays", ["a"], program="scrivlet-drop",
             files={"a": A, "a.rtf": Symlink("docs/real.rtf"), "docs/real.rtf": b"old"}, stdin=HeldOpen(),
             changed={"docs/real.rtf": A_DOC}, needs=(LINKS,)),
    ]


def utf8_command_cases():
    """scrivlet-utf8, as a shell runs it: options first, as programs on
    Linux take them; it waits only with --wait, as its desktop entry gives
    it, where something was said."""
    usage = fixed_text("utf8-usage.txt")
    mixed = "Café au lait\r\n".encode("utf-8") + b"line two \xff\r\n"
    mixed_body, mixed_notes = letters_expected("mixed.txt", mixed, face="convert")
    utf8 = {"program": "scrivlet-utf8", "needs": (UTF8_COMMAND,)}
    noted = b"".join(b"mixed.txt: " + note.encode() + b"\r\n" for note in mixed_notes)
    # Twelve texts opened at once, in eight scripts, one of them gone: its
    # line, and the line that sums the run up, and nothing else.
    scripts = dict(letter_texts())
    eleven = ["french.txt", "german.txt", "polish.txt", "czech.txt", "greek.txt", "russian.txt", "japanese.txt",
              "hebrew.txt", "arabic.txt", "vietnamese.txt", "emoji.txt"]
    opened = {name: scripts[name] for name in eleven}
    made = {name + ".rtf": doc(letters_expected(name, data, face="convert")[0]) for name, data in opened.items()}
    return [
        Case("scrivlet-utf8 on twelve texts at once, one of them gone: one line for it, then the summary",
             ["--wait"] + eleven[:6] + ["gone.txt"] + eleven[6:], **utf8, files=opened, created=made, stdin=b"\r\n",
             stderr=b"Could not open gone.txt: there is no file of that name; it may have been moved, renamed or"
                    b" deleted\r\n" + summary(11, 12, [b"gone.txt (no file of that name)"]) + PRESS_ENTER),
        Case("scrivlet-utf8 --help", ["--help"], **utf8, stdout=usage),
        Case("scrivlet-utf8 --version", ["--version"], **utf8,
             stdout=b"scrivlet-utf8 " + VERSION.encode() + b"\r\n"),
        Case("scrivlet-utf8 with no name: the usage, status 2", [], **utf8, stderr=usage, status=2),
        Case("scrivlet-utf8 with an option it has not", ["-x", "a"], **utf8, files={"a": A},
             stderr=b"scrivlet-utf8: no option -x; scrivlet-utf8 --help lists them\r\n", status=2),
        Case("scrivlet-utf8 -- takes every argument after it as a name", ["--", "--help"], **utf8,
             files={"--help": A}, created={"--help.rtf": A_DOC}),
        Case("scrivlet-utf8 from a shell says what to check, and does not wait", ["mixed.txt", "missing.txt"],
             **utf8, files={"mixed.txt": mixed}, stdin=HeldOpen(),
             created={"mixed.txt.rtf": doc(mixed_body)},
             stderr=noted + b"Could not open missing.txt: there is no file of that name; it may have been moved,"
                            b" renamed or deleted\r\n" + summary(1, 2, [b"missing.txt (no file of that name)"])),
        Case("scrivlet-utf8 --wait, as its window opens it, waits where something was said",
             ["--wait", "mixed.txt"], **utf8, files={"mixed.txt": mixed}, stdin=b"\r\n",
             created={"mixed.txt.rtf": doc(mixed_body)}, stderr=noted + PRESS_ENTER),
        Case("scrivlet-utf8 --wait closes at once where all went well", ["--wait", "a"], **utf8,
             files={"a": A}, stdin=HeldOpen(), created={"a.rtf": A_DOC}),
    ]


def letters_cases():
    """Each text dropped on a drop target: its document keeps every
    character, and a line for each thing its user may want to act on says
    what and on which line. A line with characters beyond ASCII reaches a
    pipe in UTF-8 on Linux, and in the ANSI code page under Wine."""
    cases = []
    for name, data in letter_texts():
        body, notes = letters_expected(name, data)
        if not notes:
            cases.append(Case(f"dropped: {name}, converted with nothing to say", [name], program="scrivlet-drop",
                              files={name: data}, stdin=HeldOpen(), created={name + ".rtf": doc(body)}))
            continue
        lines = "".join(name + ": " + note + "\r\n" for note in notes)
        variants = [("", lines.encode("utf-8"), ())]
        if not lines.isascii():
            variants = [(", its lines in UTF-8", lines.encode("utf-8"), (NAME_BYTES,)),
                        (", its lines in code page 1252", lines.encode("cp1252", errors="replace"), (ANSI_MESSAGES,))]
        for label, said, needs in variants:
            cases.append(Case(f"dropped: {name}, and what to check{label}", [name], program="scrivlet-drop",
                              files={name: data}, created={name + ".rtf": doc(body)}, stderr=said, needs=needs))
    return cases


CASES = [
    # Where documents come from and go to.
    Case("no arguments: standard input to standard output", [], stdin=NOTES, stdout=NOTES_DOC),
    Case("empty standard input", [], stdin=b"", stdout=doc()),
    Case("-I ignores the names, missing or not", ["-I", "a", "missing"], files={"a": A},
         stdin=B, stdout=B_DOC),
    Case("-IO is one document from standard input", ["-IO", "a"], files={"a": A}, stdin=B, stdout=B_DOC),
    Case("-Ic from standard input in Courier", ["-Ic"], stdin=b"", stdout=doc(prologue=COURIER)),
    Case("a name becomes NAME.rtf beside it", ["-", "notes.txt"], files={"notes.txt": NOTES},
         created={"notes.txt.rtf": NOTES_DOC}),
    Case("-c writes Courier", ["-c", "a"], files={"a": A}, created={"a.rtf": doc(b"alpha", COURIER)}),
    Case("-tc: the later letter decides", ["-tc", "a"], files={"a": A},
         created={"a.rtf": doc(b"alpha", COURIER)}),
    Case("a directory part stays in front", ["-", "sub/a"], files={"sub/a": A},
         created={"sub/a.rtf": A_DOC}),
    Case("the extension is appended, never substituted", ["-", "a.rtf"], files={"a.rtf": A},
         created={"a.rtf.rtf": A_DOC}),
    Case("-O sends every document to standard output in order", ["-O", "a", "b", "a"],
         files={"a": A, "b": B}, stdout=A_DOC + B_DOC + A_DOC),
    Case("-c-O: the second dash is skipped", ["-c-O", "a"], files={"a": A},
         stdout=doc(b"alpha", COURIER)),
    Case("an existing longer document is replaced", ["-", "a"], files={"a": A, "a.rtf": b"z" * 9000},
         changed={"a.rtf": A_DOC}),
    Case("a later name may be the document of an earlier one", ["-", "a", "a.rtf"], files={"a": b"x"},
         created={"a.rtf": doc(b"x"),
                  "a.rtf.rtf": doc(b"\\{\\\\rtf1\\\\mac\\\\ansicpg10000\\\\cocoartf102\r\n"
                                   b"\\par \\{\\\\fonttbl\\\\f0\\\\froman\\\\fcharset77 Times-Roman;\\}\r\n"
                                   b"\\par \\\\f0\\\\fs20\r\n"
                                   b"\\par x\\}")}),
    Case("text conventions: CR LF, lone CR, Ctrl-Z", ["-", "t"],
         files={"t": b"a\r\nb\rc\r\r\nd\x1aafter"}, created={"t.rtf": doc(b"a\r\n\\par b\\'0Dc\\'0D\r\n\\par d")}),
    Case("a lone CR at the very end, in a read that began with LF", ["-", "t"], files={"t": b"\nhello\r"},
         created={"t.rtf": doc(b"\r\n\\par hello\\'0D")}),
    Case("every byte class", ["-O", "bytes"],
         files={"bytes": bytes([0, 9, 11, 12, 31, 32, 92, 123, 124, 125, 126, 127, 128, 233, 255])},
         stdout=doc(b"\\'00\\tab \\'0B\\page \\'1F \\\\\\{|\\}~\x7f\\'80\\'E9\\'FF")),

    # Words that convert nothing.
    Case("a lone dash: nothing", ["-"], stdin=A),
    Case("a lone empty argument: nothing", [""], stdin=A),
    Case("the first argument is the option word even when it is a file", ["a"], files={"a": A}),
    Case("a file name as the option word, then a name", ["a", "b"], files={"a": A, "b": B},
         created={"b.rtf": B_DOC}),
    Case("-O without names reads nothing", ["-O"], stdin=A),
    Case("letters in the other case do nothing", ["-OI".lower(), "a"], files={"a": A},
         created={"a.rtf": A_DOC}),
    Case("a later -O is a name", ["-c", "-O", "a"], files={"a": A},
         stderr=open_failed(b"-O"), created={"a.rtf": doc(b"alpha", COURIER)}),
    Case("a byte above 127 in the word leaves the letters after it", [b"-\xe9c", "a"], files={"a": A},
         created={"a.rtf": doc(b"alpha", COURIER)}),
    Case("0x80 before O in the word", [b"-\x80O", "a"], files={"a": A}, stdout=A_DOC),

    # The usage text.
    Case("-h writes the usage text", ["-h"], stdout=USAGE),
    Case("-Ih: usage, no input read", ["-Ih"], stdin=A, stdout=USAGE),
    Case("-ch with names: usage, nothing created", ["-ch", "a"], files={"a": A}, stdout=USAGE),
    Case("usage text to a full device still ends with 0", ["-h"], stdout_to="/dev/full",
         needs=(LINUX_FILES,)),
    Case("usage text into a closed pipe, SIGPIPE ignored: 0, no message", ["-h"],
         stdout_to=BrokenPipe(sigpipe_ignored=True)),

    # Inputs that cannot be opened.
    Case("three names, the second missing", ["-", "a", "missing", "b"], files={"a": A, "b": B},
         stderr=open_failed(b"missing"), created={"a.rtf": A_DOC, "b.rtf": B_DOC}),
    Case("a missing name leaves its old document alone", ["-", "missing"], files={"missing.rtf": b"old"},
         stderr=open_failed(b"missing")),
    Case("a directory cannot be opened", ["-", "sub"], files={"sub": Directory()},
         stderr=open_failed(b"sub")),
    Case("a directory cannot be opened, to standard output", ["-O", "sub", "a"],
         files={"sub": Directory(), "a": A}, stderr=open_failed(b"sub"), stdout=A_DOC),
    Case("a wildcard is only a name", ["-", "*.txt", "a?txt"], files={"a.txt": A},
         stderr=open_failed(b"*.txt") + open_failed(b"a?txt")),
    Case("a name is never a format", ["-", "50%s%n%d", "%x"], files={"%x": A},
         stderr=open_failed(b"50%s%n%d"), created={"%x.rtf": A_DOC}),
    Case("a name with control bytes is reported byte for byte", ["-", "tab\tand\x01\x02 then more", "a"],
         files={"a": A}, stderr=open_failed(b"tab\tand\x01\x02 then more"), created={"a.rtf": A_DOC}),
    Case("a path through a file", ["-", "a/x", "b"], files={"a": A, "b": B},
         stderr=open_failed(b"a/x"), created={"b.rtf": B_DOC}),
    Case("a name longer than the system allows", ["-", long_name(300), "b"], files={"b": B},
         stderr=open_failed(long_name(300).encode()), created={"b.rtf": B_DOC}),
    Case("a loop of links", ["-", "loop", "b"], files={"loop": Symlink("loop"), "b": B},
         stderr=open_failed(b"loop"), created={"b.rtf": B_DOC}, needs=(LINKS,)),
    Case("a file the user may not read", ["-", "secret", "b"], files={"secret": Unreadable(A), "b": B},
         stderr=open_failed(b"secret"), created={"b.rtf": B_DOC}, unprivileged=True, needs=(UNPRIVILEGED,)),
    Case("standard output, then standard error, in blocks", ["-O", "big", "missing", "a"],
         files={"big": BIG, "a": A}, stdout_to=FileInFolder("log"), stderr_to=MERGED,
         created={"log": BIG_DOC + A_DOC + open_failed(b"missing")}),
    Case("both streams in blocks over many documents and messages", MANY_ARGS, files=MANY_FILES,
         stdout_to=FileInFolder("log"), stderr_to=MERGED, created={"log": MANY_LOG}),

    # Names as typed, whatever their script.
    Case("a name that a look-alike letter would turn into another's", ["-", "Ωmega.txt"],
         files={"Omega.txt": LATIN, "Ωmega.txt": GREEK}, created={"Ωmega.txt.rtf": document(GREEK)}),
    Case("names in any script, past U+FFFF too", ["-"] + SCRIPTS, files={n: n.encode() for n in SCRIPTS},
         created={n + ".rtf": document(n.encode()) for n in SCRIPTS}),
    Case("missing names in any script, byte for byte", ["-"] + SCRIPTS,
         stderr=b"".join(open_failed(n.encode()) for n in SCRIPTS), needs=(NAME_BYTES,)),
    Case("missing names in any script, in the ANSI code page", ["-"] + SCRIPTS,
         stderr=b"".join(open_failed(n) for n in SCRIPTS_IN_1252), needs=(ANSI_MESSAGES,)),
    Case("a relative path of more than 300 characters", ["-", DEEP], files={DEEP: A}, created={DEEP + ".rtf": A_DOC}),
    Case("an absolute path of more than 300 characters", ["-", Here(DEEP)], files={DEEP: A},
         created={DEEP + ".rtf": A_DOC}),

    # The drop targets: every argument a name, one font each.
    Case("the drop target: a name with & and %, a missing one, and the line that sums the run up",
         [ODD_NAME, "missing.txt"], program="scrivlet-drop", files={ODD_NAME: NOTES}, stdin=HeldOpen(),
         stderr=drop_missing(b"missing.txt") + summary(1, 2, [b"missing.txt (no file of that name)"]),
         created={ODD_NAME + ".rtf": NOTES_DOC}),
    *drop_failures(),
    Case("the Courier drop target: all went well, in one line", ["a", "sub/a"],
         program="scrivlet-drop-courier", files={"a": A, "sub/a": A}, stdin=HeldOpen(), stderr=summary(2, 2),
         created={"a.rtf": doc(b"alpha", COURIER), "sub/a.rtf": doc(b"alpha", COURIER)}),
    Case("the drop target with nothing dropped says what it does", [], program="scrivlet-drop",
         stdin=HeldOpen(), stderr=DROP_HELP),
    Case("a folder dropped on a drop target is said to be one, and the next file converted",
         ["My Docs (2024)", "a"], program="scrivlet-drop", files={"My Docs (2024)": Directory(), "a": A},
         stdin=HeldOpen(), created={"a.rtf": A_DOC},
         stderr=b"Could not open My Docs (2024): it is a folder: open it and drop the files in it\r\n" +
         summary(1, 2, [b"My Docs (2024) (a folder)"])),
    *utf8_command_cases(),
    *letters_cases(),
    Case("the console program copies a UTF-8 text's bytes as they are", ["-", "letter.txt"],
         files={"letter.txt": "Chère Łódź\r\n".encode()},
         created={"letter.txt.rtf": document("Chère Łódź\r\n".encode())}),
    Case("the console program names a folder as any file it cannot open", ["-", "My Docs (2024)"],
         files={"My Docs (2024)": Directory()}, stderr=open_failed(b"My Docs (2024)")),

    # Names of any length.
    Case("a 195-byte name", ["-", long_name(195)], files={long_name(195): A},
         created={long_name(195) + ".rtf": A_DOC}),
    Case("a 250-byte name", ["-", long_name(250)], files={long_name(250): A},
         created={long_name(250) + ".rtf": A_DOC}),
    Case("a derived name the system refuses", ["-", long_name(252), "a"], files={long_name(252): A, "a": A},
         stderr=b"Could not create " + long_name(252).encode() + b".rtf\r\n", created={"a.rtf": A_DOC}),

    # Documents that cannot be created.
    Case("a directory in the way of a document", ["-", "a", "b"], files={"a": A, "a.rtf": Directory(), "b": B},
         stderr=b"Could not create a.rtf\r\n", created={"b.rtf": B_DOC}),
    Case("a document name that links into a missing folder", ["-", "a", "b"],
         files={"a": A, "a.rtf": Symlink("nowhere/a.rtf"), "b": B},
         stderr=b"Could not create a.rtf\r\n", created={"b.rtf": B_DOC}, needs=(LINKS,)),

    # Reads that fail part of the way.
    Case("a failing read still ends the document", ["-", "mem", "a"],
         files={"mem": Symlink("/proc/self/mem"), "a": A},
         stderr=b"Could not read mem\r\n", status=1, created={"mem.rtf": doc(), "a.rtf": A_DOC},
         needs=(LINUX_FILES, LINKS)),
    Case("a failing read of standard input", ["-I"], stdin="/proc/self/mem",
         stdout=doc(), stderr=b"Could not read standard input\r\n", status=1, needs=(LINUX_FILES,)),

    # Writes that fail.
    Case("a document on a full device", ["-", "a", "b"], files={"a": A, "a.rtf": Symlink("/dev/full"), "b": B},
         stderr=b"Could not write a.rtf\r\n", status=1, created={"b.rtf": B_DOC}, needs=(LINUX_FILES, LINKS)),
    Case("standard output on a full device", ["-O", "a", "missing", "b"], files={"a": A, "b": B},
         stdout_to="/dev/full",
         stderr=b"Could not write standard output\r\n" + open_failed(b"missing")
         + b"Could not write standard output\r\n", status=1, needs=(LINUX_FILES,)),
    Case("standard input to a full device", [], stdin=A, stdout_to="/dev/full",
         stderr=b"Could not write standard output\r\n", status=1, needs=(LINUX_FILES,)),
    Case("a document over the file-size limit", ["-", "large", "a"], files={"large": LARGE, "a": A},
         stderr=b"Could not write large.rtf\r\n", status=1,
         created={"large.rtf": document(LARGE)[:100000], "a.rtf": A_DOC}, limits={"fsize": 100000}, needs=(LIMITS,)),
    Case("a document over the file-size limit, with SIGXFSZ as the system sets it", ["-", "large", "a"],
         files={"large": LARGE, "a": A}, status=-25, created={"large.rtf": document(LARGE)[:100000]},
         limits={"fsize": 100000, "xfsz": "default"}, needs=(LIMITS,)),
    Case("standard output over the file-size limit", ["-O", "large", "a"], files={"large": LARGE, "a": A},
         stdout_to=FileInFolder("out"), stderr=b"Could not write standard output\r\n" * 2, status=1,
         created={"out": document(LARGE)[:100000]}, limits={"fsize": 100000}, needs=(LIMITS,)),
    Case("a broken pipe ends the program quietly", ["-O", "big"], files={"big": BIG},
         stdout_to=BrokenPipe(), status=-13, needs=(SIGPIPE,)),
    Case("a broken pipe with SIGPIPE ignored: one line per document", ["-O", "big", "a"],
         files={"big": BIG, "a": A}, stdout_to=BrokenPipe(sigpipe_ignored=True),
         stderr=b"Could not write standard output\r\n" * 2, status=1),

    # Input in many small pieces, each one read.
    Case("standard input in 400 small pieces", ["-I"], stdin=MessagesIn(PIECES),
         stdout=document(b"".join(PIECES)), needs=(MESSAGES,)),
    Case("a CR LF beside a chunk of control bytes, at every offset of a window", ["-", "w"],
         files={"w": WINDOWS}, created={"w.rtf": document(WINDOWS)}),

    # Many names with few descriptors: each input and output is closed in turn.
    Case("forty names with sixteen descriptors", ["-"] + FORTY, files={n: A for n in FORTY},
         created={n + ".rtf": A_DOC for n in FORTY}, limits={"nofile": 16}, needs=(LIMITS,)),
    Case("forty directories with sixteen descriptors, then a file", ["-"] + FOLDERS + ["a"],
         files={**{n: Directory() for n in FOLDERS}, "a": A},
         stderr=b"".join(open_failed(n.encode()) for n in FOLDERS), created={"a.rtf": A_DOC},
         limits={"nofile": 16}, needs=(LIMITS,)),
    Case("forty documents that are their inputs with sixteen descriptors, then a real one", ["-"] + FORTY + ["a"],
         files={**{n: A for n in FORTY}, **{n + ".rtf": HardLink(n) for n in FORTY}, "a": A},
         stderr=b"".join(b"Could not write %s.rtf: it is the input file\r\n" % n.encode() for n in FORTY),
         created={"a.rtf": A_DOC}, limits={"nofile": 16}, needs=(LIMITS, LINKS)),

    # Pipes that a parent made non-blocking: the program waits for them.
    Case("a non-blocking standard input is waited for", ["-I"],
         stdin=NonBlockingPipeIn((b"first ", b"second"), pause=0.3), stdout=doc(b"first second"),
         needs=(NONBLOCKING,)),
    Case("a non-blocking standard output is waited for", ["-O", "large"], files={"large": LARGE},
         stdout_to=LateNonBlockingPipeOut(delay=0.3), stdout=document(LARGE), needs=(NONBLOCKING,)),

    # Output that is the input itself.
    Case("the document name links to the input", ["-", "a", "b"], files={"a": A, "a.rtf": Symlink("a"), "b": B},
         stderr=b"Could not write a.rtf: it is the input file\r\n", created={"b.rtf": B_DOC}, needs=(LINKS,)),
    Case("the document name is a hard link to the input", ["-", "a"], files={"a": A, "a.rtf": HardLink("a")},
         stderr=b"Could not write a.rtf: it is the input file\r\n", needs=(LINKS,)),
    Case("standard output appends to the input", ["-O", "a", "b"], files={"a": A, "b": B},
         stdout_to=FileInFolder("a", append=True),
         stderr=b"Could not write standard output: it is the input file\r\n", changed={"a": A + B_DOC}),
    Case("standard output appends to standard input", ["-I"], files={"a": A}, stdin=FileInFolder("a"),
         stdout_to=FileInFolder("a", append=True),
         stderr=b"Could not write standard output: it is the input file\r\n"),

    # Standard streams the program starts without.
    Case("without standard input: empty input", [], closed=(0,), stdout=doc(), needs=(CLOSED_DESCRIPTORS,)),
    Case("without standard output: documents still land in files", ["-O", "a"], files={"a": A}, closed=(1,),
         needs=(CLOSED_DESCRIPTORS,)),
    Case("without standard output and error: no message lands in a document", ["-", "mem"],
         files={"mem": Symlink("/proc/self/mem")}, closed=(1, 2), status=1, created={"mem.rtf": doc()},
         needs=(LINUX_FILES, LINKS, CLOSED_DESCRIPTORS)),
    Case("without any standard stream", [], closed=(0, 1, 2), needs=(CLOSED_DESCRIPTORS,)),

    # A new document's mode is 0666 less the umask; a document that was
    # there keeps its own.
    *[Case(f"a new document under umask {umask:03o} has mode {mode:o}", ["-", "a"], files={"a": A},
           created={"a.rtf": A_DOC}, umask=umask, modes={"a.rtf": mode}, needs=(MODES,))
      for umask, mode in ((0o022, 0o644), (0o002, 0o664), (0o077, 0o600))],
    # So is one a drop target makes, written beside the old one's place.
    *[Case(f"a new document of a drop target under umask {umask:03o} has mode {mode:o}", ["a"], files={"a": A},
           program="scrivlet-drop", stdin=HeldOpen(), created={"a.rtf": A_DOC}, umask=umask, modes={"a.rtf": mode},
           needs=(MODES,))
      for umask, mode in ((0o022, 0o644), (0o077, 0o600))],

    # On x86-64 the scan is chosen by what the processor has: with AVX2 the
    # 32-byte one, and the 16-byte one on a processor without it, or whose
    # system does not save its registers (xsave off), where the wide scan
    # would stop at its first instruction.
    *[Case(f"on an x86-64 processor {cpu}", ["-", "scanned"], files={"scanned": SCANNED},
           created={"scanned.rtf": document(SCANNED)}, cpu=cpu, needs=(X86_64_CPUS,))
      for cpu in ("max", "max,-avx2", "max,-xsave", "qemu64")],
    # The drop targets hash what they may read again the same way.
    *[Case(f"dropped, and read again, on an x86-64 processor {cpu}", [name], program="scrivlet-drop",
           files={name: data}, created={name + ".rtf": doc(body)},
           stderr="".join(name + ": " + note + "\r\n" for note in notes).encode(), cpu=cpu, needs=(X86_64_CPUS,))
      for cpu in ("max", "max,-avx2", "qemu64")
      for name, data in [("again.txt", ("café " * 20).encode() + b"\xe9t\xe9 " * 2000 + b"\r\n")]
      for body, notes in [letters_expected(name, data)]],
]

# The fixtures that each way of running the table cannot give; the cases that
# need them are skipped there, and only there.
LACKING = {
    # The program built for Linux writes names byte for byte, on any
    # processor: qemu-user runs the builds for others.
    "": (ANSI_MESSAGES, WINDOWS_FILES),
    "qemu": (ANSI_MESSAGES, X86_64_CPUS, WINDOWS_FILES),
    # The sanitizers' shadow memory is more than qemu-user maps.
    "sanitizers": (ANSI_MESSAGES, X86_64_CPUS, WINDOWS_FILES),
    # valgrind opens its log on the lowest free descriptor, which a case that
    # starts the program without a standard stream would hand to the program;
    # it needs descriptors of its own, and writes its log as the user it runs
    # as, into a folder of the tests'.
    "memcheck": (CLOSED_DESCRIPTORS, LIMITS, UNPRIVILEGED, ANSI_MESSAGES, X86_64_CPUS, WINDOWS_FILES),
    # Windows under Wine has no /dev/full or /proc; links and closed standard
    # descriptors are Unix fixtures that Wine hands over as something else;
    # and a Windows program meets a closed pipe as a failed write, not a signal;
    # Wine's pipes are its own, whatever the Unix flags of the descriptor;
    # Wine itself needs more descriptors, its own user and its own streams.
    # In messages, it writes names in the ANSI code page, 1252 under Wine in
    # a UTF-8 locale. Its files' modes are its own. A path Linux finds too
    # long, Wine reports as one whose folder is not there; and scrivlet-utf8
    # is a Linux program alone.
    "wine": (LINUX_FILES, LINKS, CLOSED_DESCRIPTORS, SIGPIPE, NONBLOCKING, LIMITS, UNPRIVILEGED, MESSAGES, NAME_BYTES,
             MODES, X86_64_CPUS, UTF8_COMMAND, PATH_LIMIT),
}
