#pragma once

#include "SampleData.h"
#include "drawing/Layout.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/Drawing.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/MainDatabase.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace calcviewtest {

// A picture file of w x h drawing units: a filled rectangle with a line
// through it, so a mirrored copy differs.
inline void WritePicture(const QString& path, std::int32_t w, std::int32_t h) {
    mdraw::Drawing d;
    d.AddObject(mdraw::kRectangle, 100, 100, 100 + w, 100 + h);
    d.FillColor(0x00A0FF);
    d.AddObject(mdraw::kLine, 100, 100, 100 + w, 100 + h / 2);
    d.Navigate(mdraw::kNavigateAll);
    d.SaveFile(path, mdraw::kFileChosenAsPicture);
}

// The sample data folder opened as the main database, with a 2000 x 500
// picture for every load drawing of the library, and scripted message boxes.
class SampleDataTest : public ::testing::Test {
protected:
    static inline const QString kConnect = QStringLiteral(";pwd=27182818");

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SampleData::CreateDataFolder(dir_.path(), kConnect);
        mdMain::DataPath = dir_.path();
        mdMain::MainDatabase =
            workspace_.OpenDatabase(DataFiles::DatabaseFile(dir_.path()), false, false, kConnect);
        for (int n = 1; n <= static_cast<int>(SampleData::LoadLibrary().size()); ++n)
            WritePicture(DataFiles::LoadPictureFile(dir_.path(), n), 2000, 500);
        Layout::SetCalculationLayout();
        LoadTempFiles::Reset();
        MessageBoxScript::Begin();
    }
    void TearDown() override {
        MessageBoxScript::End();
        mdMain::MainDatabase->Close();
        mdMain::MainDatabase.reset();
    }

    int storedLoads(const QString& where) const {
        auto rows = mdMain::MainDatabase->OpenRecordset(QStringLiteral("SELECT * FROM RealLoads WHERE ") + where,
                                                        dao::dbOpenSnapshot);
        return rows->RecordCount();
    }

    QTemporaryDir dir_;
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
};

inline QString lastMessage() {
    const auto& shown = MessageBoxScript::ShownBoxes();
    return shown.empty() ? QString() : shown.back().prompt;
}

inline QStringList shownPrompts() {
    QStringList prompts;
    for (const auto& box : MessageBoxScript::ShownBoxes())
        prompts << box.prompt;
    return prompts;
}

}  // namespace calcviewtest
