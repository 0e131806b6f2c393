// The process's three standard streams, text streams whatever they are
// connected to. The entry owns them and hands them down.
#pragma once

#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"

struct StandardStreams {
    TextInput in;
    TextOutput out;
    TextOutput err;
};

// Attaches each stream to its handle. Standard output that is a regular
// file of its own, which standard error does not also write into, is written
// in pieces, as a document file is, but always with plain writes at its own
// position; shared with standard error, or a pipe, it keeps its blocks, so
// that its lines and standard error's interleave in the order written.
void start_standard_streams(StandardStreams& streams);
