// The program's fixed texts as they reach a file, with CR LF line ends: the
// two prologues and the usage text, read from tests/texts, which the Python
// tests read too. The build gives SCRIVLET_TEXTS_DIR and SCRIVLET_VERSION.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace expected_text_detail {

inline std::string text_file(const char* name) {
    std::ifstream file(std::string(SCRIVLET_TEXTS_DIR) + "/" + name, std::ios::binary);
    if (!file) std::abort();
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string version_mark = "@VERSION@";
    std::size_t at = text.find(version_mark);
    if (at != std::string::npos) text.replace(at, version_mark.size(), SCRIVLET_VERSION);
    return text;
}

}  // namespace expected_text_detail

inline const std::string& times_prologue() {
    static const std::string text = expected_text_detail::text_file("times-prologue.txt");
    return text;
}

inline const std::string& courier_prologue() {
    static const std::string text = expected_text_detail::text_file("courier-prologue.txt");
    return text;
}

inline const std::string& usage_text_written() {
    static const std::string text = expected_text_detail::text_file("usage.txt");
    return text;
}
