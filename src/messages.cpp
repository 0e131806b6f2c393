#include "messages.h"

#include "textio/standard_streams.h"

#include <string>

void report_could_not(std::string_view action, std::string_view name, std::string_view detail) {
    std::string line = "Could not ";
    line.append(action).append(" ").append(name).append(detail).append("\n");
    // One write, so that the line reaches a console whole.
    write_text(standard_error(), line);
}
