#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

// One file of a fuzzer's corpus.
struct CorpusFile {
    QString name;
    QByteArray bytes;
};

// The files of a fuzzer's corpus folder, in name order; one that cannot be
// read fails the test.
inline std::vector<CorpusFile> CorpusFiles(const QString& folder) {
    const QDir corpus(folder);
    std::vector<CorpusFile> files;
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
            continue;
        }
        files.push_back({name, file.readAll()});
    }
    return files;
}

}  // namespace testsupport
