// The reading rules, written out as plainly as possible: the reference that
// the unit tests and the fuzz targets hold the reader to.
#pragma once

#include "textio/system/os_handles.h"

#include <string>
#include <vector>

// The characters of bytes in which each CR LF is one line end: each CR that
// an LF follows goes.
inline std::string without_crs_before_lfs(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

struct ReadByTheRules {
    std::string text;
    std::size_t unread_blocks = 0;  // blocks after the one whose Ctrl-Z ended the input
};

// Ctrl-Z ends the input for good on a file or a pipe; on a device it ends
// only its block, unless it comes first in the block. Then each CR that an LF
// follows goes, across block boundaries too.
inline ReadByTheRules read_by_the_rules(const std::vector<std::string>& blocks, StreamKind kind) {
    std::string kept;
    ReadByTheRules read;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::size_t ctrl_z = blocks[i].find('\x1a');
        kept += blocks[i].substr(0, ctrl_z);
        if (ctrl_z != std::string::npos && (kind != StreamKind::Device || ctrl_z == 0)) {
            read.unread_blocks = blocks.size() - 1 - i;
            break;
        }
    }
    read.text = without_crs_before_lfs(kept);
    return read;
}

// The characters a file of these bytes delivers.
inline std::string read_by_the_rules(const std::string& file_bytes) {
    return read_by_the_rules(std::vector<std::string>{file_bytes}, StreamKind::RegularFile).text;
}
