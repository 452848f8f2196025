#pragma once

#include "ErrorNumber.h"
#include "SampleData.h"
#include "platform/dao/Dao.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

// What the user is told, or "(no error)".
inline std::string messageOf(const std::function<void()>& action) {
    const std::optional<rt::Error> error = raisedBy(action);
    return error ? error->description() : "(no error)";
}

// A fresh sample data folder in a temporary folder for every test.
class SampleFolder : public ::testing::Test {
protected:
    static inline const QString kConnect = QStringLiteral(";pwd=31415926");

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SampleData::CreateDataFolder(dir_.path(), kConnect);
        path_ = QDir(dir_.path()).filePath(QStringLiteral("Welka2000.MDB"));
    }

    std::shared_ptr<dao::Database> open(bool exclusive = false, const QString& connect = kConnect) {
        return workspace_.OpenDatabase(path_, exclusive, false, connect);
    }

    QByteArray fileBytes() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString path_;
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
};

