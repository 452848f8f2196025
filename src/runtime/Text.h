#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The leading number of a text: whitespace is skipped wherever it stands,
// then an optional sign, digits, one decimal point and an exponent (E or D)
// are read up to the first other character; "&H" and "&O" prefixes read hex
// and octal. A text without a leading number gives 0.
double Val(std::string_view text);

// Formats a number as "###,##0": rounded half away from zero to a whole
// number, thousands grouped with the group separator.
std::string FormatThousands(double value);

// The thousands separator of the user's regional settings; "," until the
// application sets it.
void SetGroupSeparator(std::string separator);
const std::string& GroupSeparator();

// The whole text read as a number, as the text-to-number conversions do:
// blanks around it allowed, an optional sign, digits with one decimal point
// and an exponent. Empty, partly numeric or non-numeric text gives nothing.
std::optional<double> ParseNumber(std::string_view text);

// Space, tab and the line breaks (\n, \v, \f, \r).
constexpr bool IsAsciiSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }

// Whether the whole text has the syntax of a number as ParseNumber reads it,
// with blanks, tabs and line breaks allowed around it.
bool IsNumberText(std::string_view text);

// The whole text converted to a 16-bit integer, half to even; type mismatch
// (13) when it is not a number, overflow (6) outside -32768..32767.
std::int16_t CIntText(std::string_view text);

// Leading and trailing spaces removed (spaces only).
std::string Trim(std::string_view text);

// The text as one word for a POSIX shell, whatever it holds: in single
// quotes, each single quote in it written as '\''. A command a message
// offers runs as printed.
std::string ShellQuoted(std::string_view text);
// The same, but a plain word (letters, digits, "_", ".", "-", not leading
// "-" or ".") as it is: a group's name in a command.
std::string ShellWord(std::string_view text);

// A name as every message shows it: a control character and the backslash
// escaped as `ls -b` does, so that no name can start a line of its own or
// hide a character. The one escape for names in messages and commands.
std::string ShownName(std::string_view name);

}  // namespace rt
