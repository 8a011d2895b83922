// The text side of the settings file: reading and editing INI text the way the Windows
// profile functions do, so a file written by the game keeps every line it does not own.
// Plain C++ over bytes, no I/O, so that it can be fuzzed on its own.
//
// Rules (all on bytes; ASCII letters compare without regard to case):
//  - lines end at "\n"; a "\r" before it counts as a blank and is kept on lines we do not touch;
//  - a line whose first non-blank byte is "[" starts a section; its name is the text up to the
//    last "]" (or the end of the line), blanks around it removed;
//  - a line with "=" inside a section is a key: its name is the text before the first "=",
//    its value the text after it, both with surrounding blanks removed; a value enclosed in a
//    matching pair of double or single quotes loses them;
//  - the first section of a name and the first key of a name in it are the ones that count;
//  - a UTF-8 byte-order mark at the very start is skipped, and kept when the text is edited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemblox::ini {

// The value of key in section, or nothing when the section or the key is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

std::string ReadString(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view fallback);

// An integer as the profile reader takes it: more than two characters starting with "0x"/"0X"
// are hexadecimal; otherwise an optional sign, then decimal digits, or "$" and hexadecimal
// digits, and nothing else. Decimal must fit in 32 signed bits; hexadecimal may use all 32 bits
// (so "$FFFFFFFF" is -1). Anything else is not an integer.
std::optional<int32_t> ParseInteger(std::string_view value);

int32_t ReadInteger(std::string_view text, std::string_view section, std::string_view key,
                    int32_t fallback);

// The text after setting key in section to value: an existing key is rewritten in place as
// name=value, a missing key goes after the last non-blank line of its section, a missing section
// goes to the end of the text. Every other byte stays as it was. New lines end the way the
// text's first line does ("\r\n" or "\n"). Line breaks inside value are turned into blanks, so
// one write can never add or split lines.
std::string WriteValue(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace zemblox::ini
