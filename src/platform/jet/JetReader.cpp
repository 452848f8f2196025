// The reader process: the only place libmdb runs.
#include "platform/jet/JetAnswer.h"
#include "platform/jet/JetTable.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>

#include <mdbtools.h>

namespace jet {

namespace {

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// libmdb hands every value over as text; numbers are turned back into
// numbers so the caller checks them as such. Floating-point values are
// printed in the C library's locale, which may use a decimal comma.
QVariant valueOf(int columnType, const char* text, int length) {
    if (length <= 0)
        return {};
    const QString value = QString::fromUtf8(text, length);
    switch (columnType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant(value);
    }
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: {
        bool ok = false;
        const double number = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QVariant(number) : QVariant(value);
    }
    default:
        return value;
    }
}

// libmdb converts Jet 4 text from UCS-2, which has no characters outside
// the Basic Multilingual Plane: each half of such a character arrives as
// "?". The stored UTF-16 of the row just read is decoded here instead, and
// taken only where it differs from libmdb's text in those places alone.
QString exactText(MdbHandle* mdb, const MdbColumn* column, const QString& converted) {
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    if (start <= 0 || length <= 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) >
                                           static_cast<std::size_t>(mdb->fmt->pg_size))
        return converted;
    const unsigned char* bytes = mdb->pg_buf + start;
    std::vector<char16_t> units;
    int at = 0;
    if (length >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        // Compressed: runs of one byte per character, switched by a 0 byte
        // with runs of two bytes per character.
        bool compressed = true;
        at = 2;
        while (at < length) {
            if (bytes[at] == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                units.push_back(bytes[at++]);
            } else if (at + 1 < length) {
                units.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
                at += 2;
            } else {
                break;
            }
        }
    } else {
        for (; at + 1 < length; at += 2)
            units.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
    }
    const QString exact = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    QString asConverted = exact;
    for (QChar& c : asConverted) {
        if (c.isSurrogate())
            c = QLatin1Char('?');
    }
    return asConverted == converted ? exact : converted;
}

void readTable(AnswerWriter& answer, const QString& path, const QString& table, int maxRows) {
    if (!QFileInfo(path).isFile())
        return answer.Refuse(Refusal::NotVersion1);
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS));
    if (!mdb || (mdb->f->jet_version != MDB_VER_JET3 && mdb->f->jet_version != MDB_VER_JET4))
        return answer.Refuse(Refusal::NotVersion1);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        return answer.Refuse(Refusal::NotVersion1);

    QString stored;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        if (entry->object_type == MDB_TABLE && name.compare(table, Qt::CaseInsensitive) == 0)
            stored = name;
    }
    if (stored.isEmpty())
        return answer.Refuse(Refusal::NoTable);
    QByteArray name = stored.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get()) || def->num_cols == 0)
        return answer.Refuse(Refusal::TableUnreadable);

    const unsigned int columnCount = def->num_cols;
    std::vector<QByteArray> buffers(columnCount, QByteArray(static_cast<int>(mdb->bind_size) + 1, '\0'));
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);
    std::vector<const MdbColumn*> columns(columnCount, nullptr);
    const bool jet4 = mdb->f->jet_version == MDB_VER_JET4;
    for (unsigned int i = 0; i < columnCount; ++i) {
        const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, i));
        columns[i] = column;
        answer.Column(QString::fromUtf8(column->name));
        types[i] = column->col_type;
        mdb_bind_column(def.get(), static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
    }
    mdb_rewind_table(def.get());
    std::size_t rows = 0;
    std::vector<QVariant> row(columnCount);
    while (mdb_fetch_row(def.get())) {
        if (rows >= static_cast<std::size_t>(maxRows))
            return answer.Refuse(Refusal::TooManyRows);
        for (unsigned int i = 0; i < columnCount; ++i) {
            row[i] = valueOf(types[i], buffers[i].constData(), lengths[i]);
            if (jet4 && types[i] == MDB_TEXT && !row[i].isNull() && row[i].toString().contains(QLatin1Char('?')))
                row[i] = exactText(mdb.get(), columns[i], row[i].toString());
        }
        answer.Row(row);
        ++rows;
    }
    // libmdb ends the rows as if the table ended when the next page its usage
    // map lists cannot be read (a file cut short); that page is still listed
    // after the last one read. An unknown kind of map (-1) is read page by page
    // to the end of the file instead, and rows lost there fall short of the count.
    const gint32 next = mdb_map_find_next(mdb.get(), def->usage_map, static_cast<unsigned int>(def->map_sz),
                                          def->cur_phys_pg);
    if (next > 0)
        return answer.Refuse(Refusal::PageUnreadable);
    answer.End(rows, def->num_rows);
}

}  // namespace

int RunReaderIfAsked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kReaderArgument) != 0)
        return -1;
    if (argc != 5)
        return 2;
    bool ok = false;
    const int maxRows = QByteArray(argv[4]).toInt(&ok);
    if (!ok || maxRows < 0)
        return 2;
    // The answer has a descriptor of its own: libmdb prints to standard output.
    std::FILE* out = ::fdopen(kAnswerDescriptor, "w");
    if (out == nullptr)
        return 2;
    AnswerWriter answer(out);
    readTable(answer, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), maxRows);
    const bool written = answer.Flush();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace jet
