// The process's three standard streams, text streams whatever they are
// connected to.
#pragma once

#include "textio/text_input.h"
#include "textio/text_output.h"

void start_standard_streams();

TextInput& standard_input();
TextOutput& standard_output();
TextOutput& standard_error();
