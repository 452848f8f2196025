/*
 * Puts together the bytes of a Windows metafile in memory. The calls chain and append records to
 * one body in the order given, and bytes() sets the headers in front of it. Nothing is added or
 * checked on the way: the caller ends the body with eof() and can write broken records through
 * raw().
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

// Writes small Windows metafiles record by record for the tests.
class WmfBuilder {
public:
    // objects is the number of object slots stated in the header. It isn't counted from the pens
    // and brushes written, so give at least as many.
    explicit WmfBuilder(std::uint16_t objects = 4) : objects_(objects) {}

    // A record of 16-bit parameters.
    WmfBuilder& rec(std::uint16_t function, std::initializer_list<std::int32_t> params) {
        // The size counts 16-bit words: two for itself, one for the function and one a parameter,
        // so lineTo() writes 3 + 2 = 5. Negative parameters keep their low 16 bits, -1 becoming
        // 0xFFFF.
        put32(body_, static_cast<std::uint32_t>(3 + params.size()));
        put16(body_, function);
        for (std::int32_t p : params)
            put16(body_, static_cast<std::uint16_t>(p));
        return *this;
    }
    // A record whose size word says `words`, whatever follows.
    WmfBuilder& raw(std::uint32_t words, std::uint16_t function) {
        put32(body_, words);
        put16(body_, function);
        return *this;
    }
    // Metafile records store their parameters last to first, so y comes before x here, and bottom
    // before left in rectangle() and ellipse().
    WmfBuilder& windowOrg(int x, int y) { return rec(0x020B, {y, x}); }
    WmfBuilder& windowExt(int x, int y) { return rec(0x020C, {y, x}); }
    WmfBuilder& pen(int style, std::uint32_t color) {
        // The width is a point, 1 and 0, of which x counts. The colour follows as two words, low
        // word first.
        return rec(0x02FA, {style, 1, 0, static_cast<std::int32_t>(color & 0xFFFF),
                            static_cast<std::int32_t>(color >> 16)});
    }
    WmfBuilder& brush(int style, std::uint32_t color, int hatch = 0) {
        return rec(0x02FC, {style, static_cast<std::int32_t>(color & 0xFFFF), static_cast<std::int32_t>(color >> 16),
                            hatch});
    }
    WmfBuilder& select(int index) { return rec(0x012D, {index}); }
    WmfBuilder& rectangle(int l, int t, int r, int b) { return rec(0x041B, {b, r, t, l}); }
    WmfBuilder& ellipse(int l, int t, int r, int b) { return rec(0x0418, {b, r, t, l}); }
    WmfBuilder& moveTo(int x, int y) { return rec(0x0214, {y, x}); }
    WmfBuilder& lineTo(int x, int y) { return rec(0x0213, {y, x}); }
    WmfBuilder& eof() { return rec(0x0000, {}); }

    // With the 22-byte placeable header when bbox is given (l, t, r, b).
    QByteArray bytes(bool placeable = true) const {
        QByteArray out;
        if (placeable) {
            put32(out, 0x9AC6CDD7);
            put16(out, 0);
            for (int v : {0, 0, 1000, 500})
                put16(out, static_cast<std::uint16_t>(v));
            put16(out, 1440);
            put32(out, 0);
            put16(out, 0);
        }
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        // File size in words, of the 18-byte header and the body but not the placeable header:
        // with eof() alone (18 + 6) / 2 = 12.
        put32(out, static_cast<std::uint32_t>((18 + body_.size()) / 2));
        put16(out, objects_);
        put32(out, 64);
        put16(out, 0);
        return out + body_;
    }

private:
    // Metafiles are little-endian: low byte first here, low word first in put32.
    static void put16(QByteArray& b, std::uint16_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    }
    static void put32(QByteArray& b, std::uint32_t v) {
        put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(b, static_cast<std::uint16_t>(v >> 16));
    }

    std::uint16_t objects_;
    QByteArray body_;
};
