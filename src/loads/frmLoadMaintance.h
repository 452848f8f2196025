#pragma once

#include "shell/ViewWindow.h"

// The load view. Its commands arrive by member name from the main window;
// until the view is built they do nothing.
class frmLoadMaintance : public ViewWindow {
    Q_OBJECT
public:
    explicit frmLoadMaintance(QWidget* parent = nullptr);

    void Form_Load() override;
    void Form_QueryUnload() override {}
    void Form_Unload() override {}
    Q_INVOKABLE void SetViewSettings(bool bInView) override;

    Q_INVOKABLE void Save() {}
    Q_INVOKABLE void LoadDrawing() {}
    Q_INVOKABLE void Add() {}
    Q_INVOKABLE void DeleteDefinition() {}
    Q_INVOKABLE void EditDefinition() {}
    Q_INVOKABLE void Import() {}
    Q_INVOKABLE void PrintDrawing() {}
    Q_INVOKABLE void CancelEditMode() {}
    Q_INVOKABLE void DeleteObject() {}
    Q_INVOKABLE void CopyObject() {}
    Q_INVOKABLE void PasteObject() {}
    Q_INVOKABLE void DrawObject(qint16) {}
    Q_INVOKABLE void SetGridShow(bool) {}
    Q_INVOKABLE void SetGridSnap(bool) {}
    Q_INVOKABLE void SetFillSolid(bool) {}
    Q_INVOKABLE void SendFront(bool) {}
    Q_INVOKABLE void SetColor(const QString&) {}
    Q_INVOKABLE void SetZoom(qint16) {}
    Q_INVOKABLE void SetGridSize(qint16) {}
    Q_INVOKABLE void SetLineSize(qint16) {}
    Q_INVOKABLE void Help();

    // A drawing is shown while a load definition is current.
    bool DrawingShown() const { return false; }
};
