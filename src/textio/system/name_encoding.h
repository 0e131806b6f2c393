// A file name inside the program is UTF-8, whatever the platform. Windows
// names are UTF-16, and may hold an unpaired surrogate, which no UTF-8
// string can: such a surrogate is carried as the three bytes UTF-8 would
// give it (the encoding known as WTF-8), so that every Windows name comes
// back from its UTF-8 exactly and no name ever stands for another.
#pragma once

#include <string>
#include <string_view>

std::string utf8_of_utf16(std::u16string_view utf16);
// The UTF-16 of a name made by utf8_of_utf16, or of any UTF-8: a byte that
// begins no well-formed sequence becomes U+FFFD.
std::u16string utf16_of_utf8(std::string_view utf8);
