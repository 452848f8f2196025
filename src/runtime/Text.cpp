/*
 * Turns text into numbers and numbers into grouped text, and prepares text for shell commands and
 * messages. Val takes the longest leading number and forgives the rest, while ParseNumber wants
 * the whole text to match numberSyntax; both leave the conversion itself to readDecimal. CIntText
 * builds on ParseNumber, whereas IsNumberText checks the syntax alone. The one state kept between
 * calls is the group separator, which SetGroupSeparator replaces and FormatThousands reads on each
 * call.
 */
#include "runtime/Text.h"

#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rt {

namespace {

std::string& groupSeparatorStorage() {
    // Built on the first call, so the default is there however early the separator is asked for.
    static std::string separator = ",";
    return separator;
}

// Reads a decimal number with '.' as the decimal sign whatever the C locale
// says (the GUI library sets it from the environment). False when the value
// lies outside the double range.
bool readDecimal(std::string_view text, double& value) {
    // std::from_chars takes a minus sign but no plus. Callers must have checked the signs, since
    // "+-5" would pass here as -5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it can't use, hence the check of the end;
    // isfinite turns away "inf" and "nan", which it does read.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

double Val(std::string_view text) {
    // Blanks go first, even between digits: "1 2 3" reads as 123.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!isSkipped(c))
            s.push_back(c);

    if (s.size() >= 2 && s[0] == '&') {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "&H" and "&h" are the
        // same.
        const char kind = static_cast<char>(s[1] | 0x20);
        const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
        if (base != 0) {
            long long v = 0;
            for (std::size_t i = 2; i < s.size(); ++i) {
                const char c = static_cast<char>(s[i] | 0x20);
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                // The first character that is no digit of the base ends the number: "&O18" gives
                // 1, and "&H" alone gives 0.
                if (d < 0 || d >= base)
                    break;
                v = v * base + d;
                // Checked after each digit, so v can't outgrow a long long however long the text
                // is. "&HFFFFFFFF" (4294967295) is the largest value accepted.
                if (v > 0xFFFFFFFFLL)
                    raise(kOverflow);
            }
            return static_cast<double>(v);
        }
    }

    // Only characters that fit the syntax are copied, so what reaches readDecimal is well formed
    // and can fail there only by its range.
    std::string number;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number.push_back(s[i++]);
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        number.push_back(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            number.push_back(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    // A D exponent is rewritten with "e", the only letter from_chars knows: "1.5D+3" gives 1500.
    // Without digits the exponent is dropped, so "12e" gives 12.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            exponent.push_back(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    double v = 0;
    if (!readDecimal(number, v))
        raise(kOverflow);
    return v;
}

void SetGroupSeparator(std::string separator) { groupSeparatorStorage() = std::move(separator); }
const std::string& GroupSeparator() { return groupSeparatorStorage(); }

std::string FormatThousands(double value) {
    if (!std::isfinite(value))
        raise(kOverflow);
    const double rounded = std::round(value);  // half away from zero, as the formatter always did
    // Taken from the rounded value, so that -0.4 shows as "0" and not "-0".
    const bool negative = rounded < 0;
    std::string digits = std::to_string(static_cast<long long>(std::fabs(rounded)));
    std::string out;
    const std::string& sep = GroupSeparator();
    const std::size_t n = digits.size();
    for (std::size_t k = 0; k < n; ++k) {
        // A separator goes wherever a multiple of three digits is still to come: for 1234567 (n =
        // 7) before k = 1 and k = 4, giving "1,234,567".
        if (k > 0 && (n - k) % 3 == 0)
            out += sep;
        out.push_back(digits[k]);
    }
    return negative ? "-" + out : out;
}

namespace {

// The text without the characters `blank` tells at either end.
template <typename Blank>
std::string_view stripped(std::string_view text, Blank blank) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && blank(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

}  // namespace

std::string Trim(std::string_view text) {
    return std::string(stripped(text, [](unsigned char c) { return c == ' '; }));
}

namespace {

// An optional sign, digits with at most one decimal point (at least one
// digit), an optional exponent with digits; nothing else.
bool numberSyntax(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        bool expDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    return i == s.size();
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    const std::string_view s = stripped(text, [](unsigned char c) { return c == ' ' || c == '\t'; });
    double value = 0;
    // The syntax is checked first because readDecimal alone is laxer about signs. A well-formed
    // number beyond the double range, such as "1e999", also gives nothing.
    if (!numberSyntax(s) || !readDecimal(s, value))
        return std::nullopt;
    return value;
}

// Tells nothing about the range: "1e999" is true here though ParseNumber gives no value for it.
bool IsNumberText(std::string_view text) {
    return numberSyntax(stripped(text, [](unsigned char c) { return IsAsciiSpace(c); }));
}

// Goes through ParseNumber and not Val, so "12abc" is refused rather than read as 12.
std::int16_t CIntText(std::string_view text) {
    const std::optional<double> value = ParseNumber(text);
    if (!value)
        raise(kTypeMismatch);
    return CInt(*value);
}

std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string ShellWord(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    };
    // Empty text needs its own test, as all_of is true for it; unquoted, the word would vanish
    // from the command. A leading "-" could be taken for an option.
    const bool bare = !text.empty() && text.front() != '-' && text.front() != '.' &&
                      std::all_of(text.begin(), text.end(), plain);
    return bare ? std::string(text) : ShellQuoted(text);
}

std::string ShownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        // Doubled so that a real backslash followed by "n" can't be mistaken for an escaped line
        // break.
        case '\\': shown += "\\\\"; break;
        case '\a': shown += "\\a"; break;
        case '\b': shown += "\\b"; break;
        case '\t': shown += "\\t"; break;
        case '\n': shown += "\\n"; break;
        case '\v': shown += "\\v"; break;
        case '\f': shown += "\\f"; break;
        case '\r': shown += "\\r"; break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                const unsigned char code = static_cast<unsigned char>(c);
                shown += '\\';
                // Three octal digits, highest first: 0x1b gives \033 and 0x7f gives \177.
                shown += static_cast<char>('0' + (code >> 6));
                shown += static_cast<char>('0' + ((code >> 3) & 7));
                shown += static_cast<char>('0' + (code & 7));
            } else {
                shown += c;
            }
        }
    }
    return shown;
}

}  // namespace rt
