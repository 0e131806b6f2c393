// The program's reports on standard error, one line each.
#pragma once

#include <string_view>

// "Could not <action> <name><detail>", the name byte for byte.
void report_could_not(std::string_view action, std::string_view name, std::string_view detail = {});
