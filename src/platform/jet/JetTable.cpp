#include "platform/jet/JetTable.h"

#include "runtime/Error.h"

#include <QFileInfo>

#include <memory>

#include <mdbtools.h>

namespace jet {

namespace {

[[noreturn]] void refuse(const QString& why) { throw rt::Error(0, why.toStdString()); }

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

}  // namespace

TableContents ReadTable(const QString& path, const QString& table, int maxRows) {
    const QString notVersion1 = QStringLiteral("The file '%1' is not a database of version 1.").arg(path);
    if (!QFileInfo(path).isFile())
        refuse(notVersion1);
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS));
    if (!mdb || (mdb->f->jet_version != MDB_VER_JET3 && mdb->f->jet_version != MDB_VER_JET4))
        refuse(notVersion1);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        refuse(notVersion1);

    QString stored;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        if (entry->object_type == MDB_TABLE && name.compare(table, Qt::CaseInsensitive) == 0)
            stored = name;
    }
    if (stored.isEmpty())
        refuse(QStringLiteral("The file '%1' has no table %2.").arg(path, table));
    QByteArray name = stored.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get()))
        refuse(QStringLiteral("The table %1 of the file '%2' cannot be read.").arg(stored, path));

    TableContents contents;
    const unsigned int columnCount = def->num_cols;
    std::vector<QByteArray> buffers(columnCount, QByteArray(static_cast<int>(mdb->bind_size) + 1, '\0'));
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);
    for (unsigned int i = 0; i < columnCount; ++i) {
        const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, i));
        contents.columns << QString::fromUtf8(column->name);
        types[i] = column->col_type;
        mdb_bind_column(def.get(), static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
    }
    mdb_rewind_table(def.get());
    while (mdb_fetch_row(def.get())) {
        if (static_cast<int>(contents.rows.size()) >= maxRows)
            refuse(QStringLiteral("The table %1 of the file '%2' holds more than %3 rows.")
                       .arg(stored, path)
                       .arg(maxRows));
        std::vector<QVariant> row;
        row.reserve(columnCount);
        for (unsigned int i = 0; i < columnCount; ++i)
            row.push_back(valueOf(types[i], buffers[i].constData(), lengths[i]));
        contents.rows.push_back(std::move(row));
    }
    return contents;
}

}  // namespace jet
