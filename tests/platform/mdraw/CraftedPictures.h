#pragma once

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/PictureFile.h"

#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Picture files made byte by byte, for the limits of the reader.
namespace mdraw::test {

// A picture file holding one picture object per image.
inline QByteArray picturesFile(const std::vector<QImage>& images) {
    std::vector<std::unique_ptr<mdraw::DrawObject>> objects;
    std::vector<const mdraw::DrawObject*> list;
    for (const QImage& image : images) {
        auto o = std::make_unique<mdraw::DrawObject>();
        o->type = mdraw::kPicture;
        o->points = {QPointF(0, 0), QPointF(1000, 1000)};
        o->image = image;
        list.push_back(o.get());
        objects.push_back(std::move(o));
    }
    mdraw::PictureContent header;
    header.kind = mdraw::kFileWholeDrawing;
    header.pageWidth = header.pageHeight = header.drawingWidth = header.drawingHeight = 10000;
    return mdraw::WritePicture(header, list);
}

// The same file with its n-th embedded picture replaced by other bytes.
inline QByteArray withPicture(QByteArray file, int n, const QByteArray& png) {
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        at = file.indexOf("\x89PNG\r\n\x1a\n", at + 1);
    EXPECT_GE(at, 4);
    const auto oldSize = static_cast<qsizetype>(qFromLittleEndian<quint32>(file.constData() + at - 4));
    file.replace(at, oldSize, png);
    qToLittleEndian<quint32>(static_cast<quint32>(png.size()), file.data() + at - 4);
    return file;
}

inline std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

// A PNG that declares a width x height RGBA picture but holds no pixels
// that decode: only a reader that trusts its header before decoding can
// tell its size, and decoding it fails.
inline QByteArray declaredOnlyPng(int width, int height) {
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(width), ihdr.data());
    qToBigEndian<quint32>(static_cast<quint32>(height), ihdr.data() + 4);
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = 6;   // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", "not deflated") +
           pngChunk("IEND", QByteArray());
}

}  // namespace mdraw::test
