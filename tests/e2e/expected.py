"""The program's fixed texts as they reach a file, with CR LF line ends, and
the document it writes for given input bytes, worked out plainly. Written
once for the Python tests; tests/expected_text.h holds the same for C++."""

TIMES = (b"{\\rtf1\\mac\\ansicpg10000\\cocoartf102\r\n"
         b"{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\r\n"
         b"\\f0\\fs20\r\n")
COURIER = (b"{\\rtf1\\mac\\ansicpg10000\\cocoartf102\r\n"
           b"{\\fonttbl\\f0\\froman\\fcharset77 Courier;}\r\n"
           b"\\f0\\fs20\r\n")

USAGE = (b"usage: scrivlet [-[t|c]IO] filenames\r\n"
         b"t = times; c = courier\r\n"
         b"version 1.0\r\n"
         b"I = stdin\r\n"
         b"O=stdout\r\n"
         b"\r\n")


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
