// Writing JSON text: strings with their escapes, so that any path or
// detail text stays one valid JSON string.
#pragma once

#include <string>
#include <string_view>

namespace tabmend::cli {

// `text` as a JSON string with its quotes. Quote, backslash and control
// characters are escaped; valid UTF-8 passes through, and any other byte
// (a path in the Windows code page) is written as the code point of the
// same number, so the output is always valid UTF-8.
std::string JsonString(std::string_view text);

// JsonString(text), or null for an empty text.
std::string JsonOrNull(std::string_view text);

}  // namespace tabmend::cli
