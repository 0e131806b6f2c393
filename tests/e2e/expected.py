"""The program's fixed texts as they reach a file, with CR LF line ends, and
the document it writes for given input bytes, worked out plainly. The texts
are read from tests/texts, which the C++ tests read too, and the version
from CMakeLists.txt's project()."""

import os
import re

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(scrivlet VERSION ([0-9.]+)", f.read(), re.MULTILINE).group(1)


def fixed_text(name):
    with open(os.path.join(SOURCE, "tests", "texts", name), "rb") as f:
        return f.read().replace(b"@VERSION@", project_version().encode())


VERSION = project_version()
TIMES = fixed_text("times-prologue.txt")
COURIER = fixed_text("courier-prologue.txt")
USAGE = fixed_text("usage.txt")


def doc(body=b"", prologue=TIMES):
    """A document of a body as it reaches a file."""
    return prologue + body + b"}"


CONTROL_WORDS = {0x09: b"\\tab ", 0x0A: b"\r\n\\par ", 0x0C: b"\\page ",
                 0x5C: b"\\\\", 0x7B: b"\\{", 0x7D: b"\\}"}


def body_of(data):
    """The body for the bytes of a file or pipe: Ctrl-Z ends them, the CR of
    each CR LF goes, and each character is translated."""
    text = data.split(b"\x1a", 1)[0].replace(b"\r\n", b"\n")
    body = bytearray()
    for byte in text:
        if byte in CONTROL_WORDS:
            body += CONTROL_WORDS[byte]
        elif 32 <= byte <= 127:
            body.append(byte)
        else:
            body += b"\\'%02X" % byte
    return bytes(body)


def document(data, prologue=TIMES):
    return doc(body_of(data), prologue)


if __name__ == "__main__":
    # `... | expected.py --is usage`: whether standard input is the usage
    # text, byte for byte, for the shell scripts that check a build.
    import sys
    if sys.argv[1:] != ["--is", "usage"]:
        sys.exit("usage: expected.py --is usage")
    sys.exit(0 if sys.stdin.buffer.read() == USAGE else 1)
