/*
 * Parses tab-separated text into a map from id to string and answers lookups from one such map,
 * read out of a Qt resource. The first lookup builds that map, and it stays unchanged until the
 * process ends. The table's own load passes no error list, so a line Parse rejects shows up only
 * later, as an id that is not found.
 */
#include "platform/strings/ResStrings.h"

#include "runtime/Error.h"

#include <QFile>

namespace ResStrings {

namespace {

QString unescape(const QString& text, bool* ok) {
    QString out;
    out.reserve(text.size());
    *ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // The character after a backslash is consumed here, so two backslashes and an n give a
        // backslash and an n, not a line break. A backslash that ends the text has nothing to pair
        // with and fails the entry.
        if (++i >= text.size()) {
            *ok = false;
            break;
        }
        switch (text[i].unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: *ok = false; out += text[i]; break;
        }
    }
    return out;
}

const QMap<int, QString>& table() {
    static const QMap<int, QString> strings = [] {
        QFile file(QStringLiteral(":/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return QMap<int, QString>();
        return Parse(file.readAll());
    }();
    return strings;
}

}  // namespace

QMap<int, QString> Parse(const QByteArray& tsv, QStringList* errors) {
    QMap<int, QString> out;
    const QStringList lines = QString::fromUtf8(tsv).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool idOk = false;
        // Without a tab, or with nothing before it, both flags stay false and the line is rejected
        // below. Only the first tab separates: "7", a tab and nothing more is a valid entry with
        // empty text.
        const int id = tab > 0 ? line.left(tab).toInt(&idOk) : 0;
        bool textOk = false;
        const QString text = tab > 0 ? unescape(line.mid(tab + 1), &textOk) : QString();
        const QString where = QStringLiteral("line %1").arg(n + 1);
        if (!idOk || id <= 0 || id > 32767 || !textOk) {
            if (errors)
                errors->push_back(where + QStringLiteral(": bad entry"));
            continue;
        }
        // The first text given for an id stays; a later one is only reported.
        if (out.contains(id)) {
            if (errors)
                errors->push_back(where + QStringLiteral(": id %1 repeated").arg(id));
            continue;
        }
        out.insert(id, text);
    }
    return out;
}

}  // namespace ResStrings

bool HasResString(int id) { return ResStrings::table().contains(id); }

QString LoadResString(int id) {
    const auto& t = ResStrings::table();
    const auto it = t.constFind(id);
    if (it == t.constEnd())
        throw rt::Error(ResStrings::kResourceNotFound,
                        "Resource with identifier '" + std::to_string(id) + "' not found");
    return it.value();
}
