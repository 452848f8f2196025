/*
 * Builds a small Jet 3 or Jet 4 database in memory, page by page, and saves it in one go. Rows are
 * encoded and split into pages first, because the number of data pages decides every later page
 * number; the catalog, the usage maps and the table definitions then refer to those numbers. The
 * pages are appended in the same order, so numbering and order must change together. A Format
 * carries the layout differences through the helpers. Input that the checks reject ends in a
 * std::runtime_error, before the target file is opened.
 */
#include "JetFile.h"

#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace JetFile {

namespace {

// The two formats differ in page size and in the width of counts and
// offsets; everything else has the same shape.
struct Format {
    bool jet4;
    int pageSize;
    int rowCountAt;        // data page: number of rows, then their offsets
    int columnsAt;         // table definition: the first column entry
    // The step from one column entry to the next; the column names start after the last entry.
    int columnEntrySize;
    // The span must cover the password and the other fields that headerPage writes from 0x18 on,
    // since it masks them in one run.
    int maskedLength;      // of page 0's header from 0x18
    // Five bytes of this are the map's head and the rest holds one bit per page, so the highest
    // page a map can list is 983 in Jet 3 and 471 in Jet 4.
    int usageMapSize;
};

constexpr Format kJet3{false, 2048, 8, 43, 18, 126, 128};
constexpr Format kJet4{true, 4096, 12, 63, 25, 128, 64};

constexpr int kMaskedFrom = 0x18;
constexpr std::array<std::uint8_t, 4> kHeaderKey{0xc7, 0xda, 0x39, 0x6b};
constexpr double kCreated = 36526.5;   // 1 January 2000, noon, as the engine counts days
constexpr std::uint16_t kGeneralSortOrder = 0x409;
constexpr std::uint16_t kCodePage1252 = 1252;
constexpr std::uint32_t kStructureTag = 1625;
// Kept negative because encodeRow checks a Long against the signed 32-bit range; the same bits as
// a positive number would be refused.
constexpr std::int64_t kSystemObject = -2147483646;   // flags 0x80000002

[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

// The put functions overwrite bytes within a page that already has its full size, low byte first:
// put16 of 0x1234 at 8 leaves 0x34 at 8 and 0x12 at 9. Higher bits of the value are dropped
// without an error, so range checks belong to the caller.
void put8(QByteArray& b, int at, std::uint32_t v) { b[at] = static_cast<char>(v & 0xff); }
void put16(QByteArray& b, int at, std::uint32_t v) {
    put8(b, at, v);
    put8(b, at + 1, v >> 8);
}
void put32(QByteArray& b, int at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
void append16(QByteArray& b, std::uint32_t v) {
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}
// Counts and offsets inside a row: one byte in Jet 3, two in Jet 4.
void appendSmall(QByteArray& b, const Format& f, int v) {
    // Jet 3 keeps just the low byte here. encodeRow checks the finished row's length afterwards,
    // which refuses a row whose offsets did not fit.
    if (f.jet4)
        append16(b, static_cast<std::uint32_t>(v));
    else
        b.append(static_cast<char>(v));
}

// Masks the data in place by XOR with the RC4 key stream. The same call with the same key undoes
// it, and the length stays as it was.
void rc4(const std::uint8_t* key, int keyLength, char* data, int length) {
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Key schedule: shuffles the table of 256 values by the key, which is repeated as often as
    // needed.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[static_cast<std::size_t>(i)] + key[i % keyLength]) & 0xff;
        std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(j)]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[static_cast<std::size_t>(i)]) & 0xff;
        std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(j)]);
        data[n] = static_cast<char>(data[n] ^ s[(s[static_cast<std::size_t>(i)] + s[static_cast<std::size_t>(j)]) & 0xff]);
    }
}

// Jet 4 keeps text as UTF-16 (uncompressed here), Jet 3 in code page 1252,
// which matches Latin-1 outside 0x80 to 0x9f.
QByteArray encodeText(const Format& f, const QString& text) {
    if (f.jet4)
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Refused here because toLatin1 has no error to report. The range 0x80 to 0x9f is left out as
    // its bytes stand for other characters in code page 1252.
    for (QChar c : text)
        if (c.unicode() > 0xff || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            refuse("not in code page 1252: " + text.toStdString());
    return text.toLatin1();
}

// Meant for columns that isFixed accepts; a text or OLE column would also get 4 here.
int fixedSize(Type type) { return type == Type::Integer ? 2 : 4; }
bool isFixed(const Column& c) { return c.type != Type::Text && c.type != Type::Ole; }

// Fills the fixed part, the variable part and the null mask in one pass over the columns, then
// joins them. In Jet 3, a Long of 5 and a Text "AB" become 02, 05 00 00 00, 41 42, then 07 (end of
// data), 05 (start of the text), 01 (one variable column) and 03 (both present): 11 bytes.
QByteArray encodeRow(const Format& f, const Table& table, const std::vector<Value>& row) {
    const std::vector<Column>& columns = table.columns;
    if (row.size() != columns.size())
        refuse("row of table " + table.name.toStdString() + " has the wrong number of values");
    const int countSize = f.jet4 ? 2 : 1;
    int fixedLength = 0;
    for (const Column& c : columns)
        if (isFixed(c))
            fixedLength += fixedSize(c.type);

    QByteArray fixed(fixedLength, '\0');
    QByteArray variable;
    std::vector<int> varStarts;
    QByteArray nulls((static_cast<int>(columns.size()) + 7) / 8, '\0');
    int fixedAt = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const Value& v = row[i];
        const bool present = !std::holds_alternative<std::monostate>(v);
        // A set bit means the column has a value, so the mask marks what is present. Column 9 is
        // bit 1 of byte 1.
        if (present)
            nulls[static_cast<int>(i / 8)] = static_cast<char>(nulls[static_cast<int>(i / 8)] | (1 << (i % 8)));
        if (isFixed(c)) {
            if (present) {
                if (!std::holds_alternative<std::int64_t>(v))
                    refuse("column " + c.name.toStdString() + " takes a number");
                const std::int64_t n = std::get<std::int64_t>(v);
                // The range is half open: an Integer takes -32768 to 32767. Checking before the
                // cast keeps put16 and put32 from cutting a number short.
                const std::int64_t limit = c.type == Type::Integer ? 32768 : 2147483648LL;
                if (n < -limit || n >= limit)
                    refuse("value out of range for column " + c.name.toStdString());
                if (c.type == Type::Integer)
                    put16(fixed, fixedAt, static_cast<std::uint32_t>(n));
                else
                    put32(fixed, fixedAt, static_cast<std::uint32_t>(n));
            }
            // A null moves the offset on too and leaves zeros behind, because tableDefinition
            // gives each fixed column one offset that holds for all rows.
            fixedAt += fixedSize(c.type);
        } else {
            // Offsets count from the start of the row, including the column count. A null column
            // gets the same start as whatever follows it, so its length comes out as zero.
            varStarts.push_back(countSize + fixedLength + static_cast<int>(variable.size()));
            if (present) {
                // An OLE column can only be null; any value given for one is refused.
                if (c.type != Type::Text || !std::holds_alternative<QString>(v))
                    refuse("column " + c.name.toStdString() + " takes a text");
                const QString& text = std::get<QString>(v);
                // Length is counted in UTF-16 units in both formats, not in encoded bytes.
                if (text.size() > c.length)
                    refuse("text too long for column " + c.name.toStdString());
                variable += encodeText(f, text);
            }
        }
    }

    // Numbers of columns and variable columns, the data, then from the end
    // of the row backwards: null mask, variable count, the variable
    // columns' offsets (first column last), and the end of the data.
    QByteArray out;
    appendSmall(out, f, static_cast<int>(columns.size()));
    out += fixed;
    out += variable;
    // A row without variable columns has no offsets and no variable count at all; the null mask
    // follows the fixed data directly.
    if (!varStarts.empty()) {
        appendSmall(out, f, countSize + fixedLength + static_cast<int>(variable.size()));
        for (auto it = varStarts.rbegin(); it != varStarts.rend(); ++it)
            appendSmall(out, f, *it);
        appendSmall(out, f, static_cast<int>(varStarts.size()));
    }
    out += nulls;
    // Jet 3 offsets are single bytes; a longer row would need a jump table.
    if (!f.jet4 && out.size() > 256)
        refuse("row too long for a Jet 3 file without jump tables");
    return out;
}

// A data page of table definition `owner` holding `rows` from the end of
// the page backwards.
QByteArray dataPage(const Format& f, std::uint32_t owner, const std::vector<QByteArray>& rows) {
    QByteArray page(f.pageSize, '\0');
    put8(page, 0, 0x01);
    put8(page, 1, 0x01);
    put32(page, 4, owner);
    put16(page, f.rowCountAt, static_cast<std::uint32_t>(rows.size()));
    int end = f.pageSize;
    // Each row ends where the one before it starts, so the stored starts alone give the lengths.
    // Two rows of 11 bytes in Jet 3 start at 2037 and 2026.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int start = end - static_cast<int>(rows[i].size());
        page.replace(start, static_cast<int>(rows[i].size()), rows[i]);
        put16(page, f.rowCountAt + 2 + static_cast<int>(i) * 2, static_cast<std::uint32_t>(start));
        end = start;
    }
    const int used = f.rowCountAt + 2 + static_cast<int>(rows.size()) * 2;
    if (end < used)
        refuse("rows overflow a data page");
    // The free space is the gap between the offset list and the lowest row: in the example above
    // the list ends at 14, which leaves 2012 bytes.
    put16(page, 2, static_cast<std::uint32_t>(end - used));
    return page;
}

// Must count as dataPage lays out: the header with the row count, then each row with its two-byte
// offset. paginate relies on this for pages that dataPage accepts.
int rowsSpace(const Format& f, const std::vector<QByteArray>& rows) {
    int space = f.rowCountAt + 2;
    for (const QByteArray& r : rows)
        space += static_cast<int>(r.size()) + 2;
    return space;
}

// Splits encoded rows into pages.
std::vector<std::vector<QByteArray>> paginate(const Format& f, const std::vector<QByteArray>& rows) {
    std::vector<std::vector<QByteArray>> pages;
    std::vector<QByteArray> current;
    for (const QByteArray& row : rows) {
        // The row is added on trial and taken back if the page overflows. If nothing is left then,
        // the row does not fit even on a page of its own; the largest that fits in Jet 4 is 4080
        // bytes.
        current.push_back(row);
        if (rowsSpace(f, current) > f.pageSize) {
            current.pop_back();
            if (current.empty())
                refuse("a row larger than a page");
            pages.push_back(current);
            current = {row};
        }
    }
    // A table without rows still gets one empty data page, so a table always takes at least two
    // pages with its definition.
    if (!current.empty() || pages.empty())
        pages.push_back(current);
    return pages;
}

// Lays out the definition on a single page: header, one entry per column, then the names in the
// same order. The two map arguments are row pointers as mapPointer in Write makes them, not page
// numbers.
QByteArray tableDefinition(const Format& f, const Table& table, bool system, std::uint32_t usedMap,
                           std::uint32_t freeMap) {
    QByteArray page(f.pageSize, '\0');
    put8(page, 0, 0x02);
    put8(page, 1, 0x01);
    if (!f.jet4) {
        put8(page, 2, 'V');
        put8(page, 3, 'C');
    }
    const auto columnCount = static_cast<std::uint32_t>(table.columns.size());
    std::uint32_t varCount = 0;
    std::int64_t nextAutoNumber = 0;
    bool autoNumber = false;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (!isFixed(table.columns[i]))
            ++varCount;
        if (table.columns[i].autoNumber) {
            autoNumber = true;
            for (const auto& row : table.rows)
                if (std::holds_alternative<std::int64_t>(row[i]))
                    nextAutoNumber = std::max(nextAutoNumber, std::get<std::int64_t>(row[i]));
        }
    }
    const int base = f.jet4 ? 20 : 0;   // Jet 4 has twenty more bytes before the table type
    if (f.jet4) {
        put32(page, 12, kStructureTag);
        put8(page, 24, autoNumber ? 1 : 0);
    }
    put32(page, f.jet4 ? 16 : 12, static_cast<std::uint32_t>(table.rows.size()));
    // Stores one more than the highest number in the rows: 3 and 7 give 8, and an AutoNumber table
    // without rows gives 1.
    put32(page, f.jet4 ? 20 : 16, static_cast<std::uint32_t>(autoNumber ? nextAutoNumber + 1 : 0));
    put8(page, base + 20, system ? 0x53 : 0x4e);
    put16(page, base + 21, columnCount);   // most columns a row has
    put16(page, base + 23, varCount);
    put16(page, base + 25, columnCount);
    put32(page, base + 27, 0);              // logical indexes
    put32(page, base + 31, 0);              // index entries
    put32(page, base + 35, usedMap);
    put32(page, base + 39, freeMap);

    int at = f.columnsAt;
    int fixedAt = 0;
    int varIndex = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& c = table.columns[i];
        const bool fixed = isFixed(c);
        // Text length is stored in bytes, so a text of 128 characters has 256 in Jet 4 and 128 in
        // Jet 3.
        const int length = fixed ? fixedSize(c.type) : c.type == Type::Ole ? 0 : c.length * (f.jet4 ? 2 : 1);
        // 0x01 marks a fixed column and 0x04 an AutoNumber; 0x02 is set on every column.
        const std::uint32_t flags = (fixed ? 0x01 : 0x00) | 0x02 | (c.autoNumber ? 0x04 : 0x00);
        put8(page, at, static_cast<std::uint8_t>(c.type));
        if (f.jet4) {
            put32(page, at + 1, kStructureTag);
            put16(page, at + 5, static_cast<std::uint32_t>(i));
            // A variable column is found by its index among the variable columns, a fixed one by
            // its byte offset below. Both must be counted in the column order encodeRow uses, or
            // values would be read from the wrong place.
            put16(page, at + 7, fixed ? 0 : static_cast<std::uint32_t>(varIndex));
            put16(page, at + 9, static_cast<std::uint32_t>(i));
            if (!fixed)
                put16(page, at + 11, kGeneralSortOrder);
            put8(page, at + 15, flags);
            // Counted from the first fixed byte, without the column count that opens the row.
            put16(page, at + 21, fixed ? static_cast<std::uint32_t>(fixedAt) : 0);
            put16(page, at + 23, static_cast<std::uint32_t>(length));
        } else {
            put16(page, at + 1, static_cast<std::uint32_t>(i));
            put16(page, at + 3, fixed ? 0 : static_cast<std::uint32_t>(varIndex));
            put16(page, at + 5, static_cast<std::uint32_t>(i));
            if (!fixed) {
                put16(page, at + 9, kGeneralSortOrder);
                put16(page, at + 11, kCodePage1252);
            }
            put8(page, at + 13, flags);
            put16(page, at + 14, fixed ? static_cast<std::uint32_t>(fixedAt) : 0);
            put16(page, at + 16, static_cast<std::uint32_t>(length));
        }
        if (fixed)
            fixedAt += length;
        else
            ++varIndex;
        at += f.columnEntrySize;
    }
    for (const Column& c : table.columns) {
        const QByteArray name = encodeText(f, c.name);
        // Leaves room for the length field before the name and the two-byte end mark after the
        // last one.
        if (at + 2 + name.size() + 2 > f.pageSize)
            refuse("table definition larger than a page");
        if (f.jet4)
            put16(page, at, static_cast<std::uint32_t>(name.size()));
        else
            put8(page, at, static_cast<std::uint32_t>(name.size()));
        at += f.jet4 ? 2 : 1;
        page.replace(at, static_cast<int>(name.size()), name);
        at += static_cast<int>(name.size());
    }
    put16(page, at, 0xffff);   // no usage maps of variable columns follow
    at += 2;
    // The definition's length leaves out the first eight bytes of the page.
    put32(page, 8, static_cast<std::uint32_t>(at - 8));
    if (f.jet4)
        put16(page, 2, static_cast<std::uint32_t>(f.pageSize - at - 8));
    return page;
}

// A usage map listing `pages` (type 0: the bitmap within the map).
QByteArray usageMap(const Format& f, const std::vector<std::uint32_t>& pages) {
    QByteArray map(f.usageMapSize, '\0');
    for (std::uint32_t p : pages) {
        // The bitmap starts at byte 5 with page 0, so page 11 sets bit 3 of byte 6. A page beyond
        // the last byte is refused, since QByteArray must not be indexed past its end.
        if (static_cast<int>(p / 8) + 5 >= map.size())
            refuse("file too large for an inline usage map");
        map[static_cast<int>(5 + p / 8)] = static_cast<char>(map[static_cast<int>(5 + p / 8)] | (1 << (p % 8)));
    }
    return map;
}

QByteArray headerPage(const Format& f, const QString& password) {
    QByteArray page(f.pageSize, '\0');
    put32(page, 0, 0x100);
    page.replace(4, 15, QByteArrayLiteral("Standard Jet DB"));
    put32(page, 0x14, f.jet4 ? 1 : 0);
    put16(page, 0x3c, kCodePage1252);
    put32(page, 0x3e, 0);   // no page encryption
    if (f.jet4) {
        put32(page, 0x6e, kGeneralSortOrder);
        std::memcpy(page.data() + 0x72, &kCreated, sizeof kCreated);
        // Jet 4 also masks the password with the whole days of the creation date.
        QByteArray secret = encodeText(f, password).leftJustified(40, '\0', true);
        // The whole days are 36526, or 0x8eae, so the bytes ae 8e 00 00 repeat over the 40
        // password bytes. Jet 4 thus has room for 20 UTF-16 units, and a longer password is cut.
        const auto days = static_cast<std::uint32_t>(kCreated);
        for (int i = 0; i < secret.size(); ++i)
            secret[i] = static_cast<char>(secret[i] ^ static_cast<char>((days >> (8 * (i % 4))) & 0xff));
        page.replace(0x42, 40, secret);
    } else {
        put16(page, 0x3a, kGeneralSortOrder);
        // Room for 20 single-byte characters: shorter passwords are filled up with zeros, longer
        // ones cut.
        page.replace(0x42, 20, encodeText(f, password).leftJustified(20, '\0', true));
    }
    // Has to come last, as the fields above are written in plain form into the span it masks. The
    // signature and the version lie before 0x18 and stay readable.
    rc4(kHeaderKey.data(), static_cast<int>(kHeaderKey.size()), page.data() + kMaskedFrom, f.maskedLength);
    return page;
}

}  // namespace

void Write(const QString& path, Version version, const std::vector<Table>& tables, const QString& password) {
    const Format& f = version == Version::Jet4 ? kJet4 : kJet3;

    // Pages: 0 header, 1 usage maps, 2 the catalog's definition, 3 its
    // rows, then each table's definition followed by its data pages.
    std::vector<std::vector<std::vector<QByteArray>>> tablePages;
    std::vector<std::uint32_t> definitionPage;
    // The first table's definition is page 4. With two data pages its rows are on 5 and 6, and the
    // next table's definition is page 7.
    std::uint32_t next = 4;
    for (const Table& t : tables) {
        std::vector<QByteArray> rows;
        for (const auto& row : t.rows)
            rows.push_back(encodeRow(f, t, row));
        tablePages.push_back(paginate(f, rows));
        definitionPage.push_back(next);
        next += 1 + static_cast<std::uint32_t>(tablePages.back().size());
    }

    Table catalog{QStringLiteral("MSysObjects"),
                  {{QStringLiteral("Id"), Type::Long},
                   {QStringLiteral("ParentId"), Type::Long},
                   {QStringLiteral("Name"), Type::Text, 128},
                   {QStringLiteral("Type"), Type::Integer},
                   {QStringLiteral("Flags"), Type::Long},
                   {QStringLiteral("LvProp"), Type::Ole}},
                  {}};
    // The catalog lists itself first, under Id 2, the page of its own definition.
    catalog.rows.push_back({std::int64_t{2}, std::int64_t{0}, catalog.name, std::int64_t{1}, kSystemObject, {}});
    // A table's Id is the page number of its definition, which is how a reader gets from a name to
    // the columns.
    for (std::size_t i = 0; i < tables.size(); ++i)
        catalog.rows.push_back(
            {std::int64_t{definitionPage[i]}, std::int64_t{0}, tables[i].name, std::int64_t{1}, std::int64_t{0}, {}});
    std::vector<QByteArray> catalogRows;
    for (const auto& row : catalog.rows)
        catalogRows.push_back(encodeRow(f, catalog, row));

    // Usage maps: rows 2k (pages in use) and 2k+1 (pages with free space)
    // on page 1 for table k, the catalog being table 0.
    std::vector<QByteArray> maps{usageMap(f, {3}), usageMap(f, {})};
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::vector<std::uint32_t> pages;
        for (std::size_t p = 0; p < tablePages[i].size(); ++p)
            pages.push_back(definitionPage[i] + 1 + static_cast<std::uint32_t>(p));
        maps.push_back(usageMap(f, pages));
        // The map of pages with free space stays empty even where a data page has room left.
        maps.push_back(usageMap(f, {}));
    }
    // The row number sits in the low byte and the page above it: row 3 on page 1 is 0x103.
    const auto mapPointer = [](std::size_t row) { return static_cast<std::uint32_t>((1u << 8) | row); };

    QByteArray file = headerPage(f, password);
    // All usage maps must fit on this one page, two per table and two for the catalog. That leaves
    // room for 6 tables in Jet 3 and 29 in Jet 4.
    file += dataPage(f, 0, maps);
    file += tableDefinition(f, catalog, true, mapPointer(0), mapPointer(1));
    // The catalog's rows are not split either: page 3 is its only data page, and the one its usage
    // map lists.
    file += dataPage(f, 2, catalogRows);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Table i owns map rows 2 + 2i and 3 + 2i, in the order the maps were pushed above.
        file += tableDefinition(f, tables[i], false, mapPointer(2 + 2 * i), mapPointer(3 + 2 * i));
        for (const auto& rows : tablePages[i])
            file += dataPage(f, definitionPage[i], rows);
    }

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier file at the path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        refuse("cannot write " + path.toStdString());
}

}  // namespace JetFile
