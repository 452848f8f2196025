#pragma once

#include "platform/settings/Settings.h"
#include "runtime/Error.h"
#include "shell/data/UserSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdlib>

// One run of the user-setting fuzz target, replayed over its corpus by
// shell_data_tests. `bytes` are the whole user settings file in `home`
// (it becomes XDG_CONFIG_HOME) and, on their own, one setting's text.
// Gives the broken rule, or nothing when every rule held:
// - reading never fails: each setting is a 16-bit number, or its default
//   with the stored text listed as unreadable;
// - a text is converted or refused with 13 or 6, nothing else;
// - what is written back reads back the same, with nothing unreadable.
inline QString CheckUserSettingsBytes(const QByteArray& bytes, const QString& home) {
    using namespace mdMain;
    try {
        const std::int16_t value = SettingTextToInt16(QString::fromUtf8(bytes));
        if (SettingTextToInt16(QString::number(value)) != value)
            return QStringLiteral("a number does not read back");
    } catch (const rt::Error& error) {
        if (error.number() != rt::kTypeMismatch && error.number() != rt::kOverflow)
            return QStringLiteral("text refused with %1").arg(error.number());
    }

    setenv("XDG_CONFIG_HOME", QFile::encodeName(home).constData(), 1);
    const QString file = settings::UserSettingsFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1").arg(file);
    // The store caches a file by name, size and time: give each content a
    // time of its own so that it is read afresh.
    static qint64 stamp = 0;
    out.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp, Qt::UTC), QFileDevice::FileModificationTime);
    out.close();

    const UserSettingValues first = ReadUserSettings();
    const struct {
        const char* key;
        std::int16_t read, fallback;
    } settingsRead[] = {{kCalculationRoundoff, first.CalculationRoundoff, 100},
                        {kPrintLanguage, first.PrintLanguage, 1}};
    for (const auto& s : settingsRead) {
        const QString text = settings::GetSetting(QString::fromLatin1(kUserApp), QString::fromLatin1(kUserSection),
                                                  QString::fromLatin1(s.key), QString::number(s.fallback));
        bool listed = false;
        for (const UnreadableSetting& u : first.unreadable)
            listed = listed || (u.key == QLatin1String(s.key) && u.text == text && u.used == s.fallback);
        if (listed) {
            if (s.read != s.fallback)
                return QStringLiteral("%1: unreadable but not its default").arg(QLatin1String(s.key));
            continue;
        }
        try {
            if (SettingTextToInt16(text) != s.read)
                return QStringLiteral("%1: read another number than its text").arg(QLatin1String(s.key));
        } catch (const rt::Error&) {
            return QStringLiteral("%1: a refused text is not listed").arg(QLatin1String(s.key));
        }
    }

    WriteUserSettings(first);
    const UserSettingValues second = ReadUserSettings();
    if (!second.unreadable.empty() || second.CalculationRoundoff != first.CalculationRoundoff ||
        second.PrintLanguage != first.PrintLanguage)
        return QStringLiteral("written settings do not read back");
    return {};
}
