// The program's fixed texts as they reach a file, with CR LF line ends: the
// two prologues and the usage text. Written once for the C++ tests and the
// fuzz targets; tests/e2e/expected.py holds the same for Python.
#pragma once

#include <string>

const std::string kTimesPrologue =
    "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\r\n"
    "{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\r\n"
    "\\f0\\fs20\r\n";

const std::string kCourierPrologue =
    "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\r\n"
    "{\\fonttbl\\f0\\froman\\fcharset77 Courier;}\r\n"
    "\\f0\\fs20\r\n";

const std::string kUsageTextWritten =
    "usage: scrivlet [-[t|c]IO] filenames\r\n"
    "t = times; c = courier\r\n"
    "version 1.0\r\n"
    "I = stdin\r\n"
    "O=stdout\r\n"
    "\r\n";

// The body of a document for the characters a stream delivered, as it
// reaches a file: each translated by the writer's rules, written out
// plainly, and each LF as CR LF.
inline std::string rtf_body_of(const std::string& text) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string body;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': body += "\\tab "; break;
        case '\n': body += "\r\n\\par "; break;
        case '\f': body += "\\page "; break;
        case '\\': body += "\\\\"; break;
        case '{': body += "\\{"; break;
        case '}': body += "\\}"; break;
        default:
            if (c >= 32 && c <= 127) {
                body += ch;
            } else {
                body += "\\'";
                body += kHexDigits[c >> 4];
                body += kHexDigits[c & 0x0F];
            }
        }
    }
    return body;
}
