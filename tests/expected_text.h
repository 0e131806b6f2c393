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

const std::string kUsageText =
    "usage: scrivlet [-[t|c]IO] filenames\r\n"
    "t = times; c = courier\r\n"
    "version 1.0\r\n"
    "I = stdin\r\n"
    "O=stdout\r\n"
    "\r\n";
