#pragma once

#include "platform/dialogs/CommonDialog.h"

#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <functional>
#include <vector>

class ListItem;
class SSActiveToolBars;
class SSListBar;
class SSSplitter;
class StatusBar;
class Tool;
class ViewWindow;

// What the main window needs from outside: the start-up and shutdown of
// the program and the three view windows it loads.
struct MainWindowServices {
    std::function<bool()> startup;
    std::function<void()> shutdown;
    std::function<void()> deleteTempFiles;
    std::function<ViewWindow*()> loadDrawView;      // frmDraw
    std::function<ViewWindow*()> loadLoadView;      // frmLoadMaintance
    std::function<ViewWindow*()> loadVehicleView;   // frmVehicleMaintenance
    // Tells a failure met while the views load as start-up's own when it is
    // one: true once its message has been shown. The window then ends as
    // after a failed start-up instead of closing as at exit.
    std::function<bool(const std::exception&)> startupFailure = {};
};

// The main window: menu bar and toolbars, the list bar choosing the view,
// the pane hosting one view at a time, the status bar and the help dialog.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(MainWindowServices services);
    ~frmMain() override;

    // The one main window, for the views and dialogs that use its tools,
    // status bar and help dialog; null while none exists.
    static frmMain* Instance();

    // Runs start-up and loads the views; false when start-up failed (its
    // message was shown) and the program is to end.
    bool Form_Load();
    // Ends a start-up that failed after the window was shown as a failed
    // Form_Load ends it: hidden, unloaded, without shutdown.
    void AbandonStart();
    // Shows the calculation view on the first activation.
    void Form_Activate();
    // Unloads the views and shuts down, once, after a completed start-up.
    // False, with everything still loaded, when a view keeps the window open
    // (the user cancelled saving its work); never while the program ends.
    bool Form_Unload();

    void ChangeView(ViewWindow* pForm);

    SSActiveToolBars& SSATBMain() const { return *toolbars_; }
    SSSplitter& SSSplitterMain() const { return *splitter_; }
    SSListBar& SSListBarMain() const { return *listBar_; }
    StatusBar& stbBar() const { return *statusBar_; }
    CommonDialog& dlgCommonHelp() { return dlgCommonHelp_; }
    // Opens the program's help file at a context through dlgCommonHelp.
    void ContextHelp(int context);

    ViewWindow* CurrentView() const { return currentView_; }
    bool StartupComplete() const { return startupComplete_; }
    ViewWindow* frmDraw() const { return frmDraw_; }
    ViewWindow* frmLoadMaintance() const { return frmLoadMaintance_; }
    ViewWindow* frmVehicleMaintenance() const { return frmVehicleMaintenance_; }

    // Event handlers of the toolbar control and the list bar.
    void SSATBMain_ToolClick(Tool& tool);
    void SSATBMain_ComboChange(Tool& tool);
    void SSATBMain_ToolDropDown(Tool& tool, int x, int y);
    void SSListBarMain_ItemClick(ListItem& item);

signals:
    // The views are unloaded and the program has shut down.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void buildControls();
    void closeAfterFailedLoad(const std::vector<ViewWindow*>& loaded);
    void vehicleGroup(const QString& groupKey);
    void showAbout();
    void helpFinder();
    // Calls a public procedure of a view by member name.
    void call(ViewWindow* view, const char* member, const QList<QVariant>& args = {});

    MainWindowServices services_;
    SSActiveToolBars* toolbars_ = nullptr;
    SSSplitter* splitter_ = nullptr;
    SSListBar* listBar_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    CommonDialog dlgCommonHelp_;

    QPointer<ViewWindow> frmDraw_;
    QPointer<ViewWindow> frmLoadMaintance_;
    QPointer<ViewWindow> frmVehicleMaintenance_;
    QPointer<ViewWindow> currentView_;
    bool viewShown_ = false;
    bool startupComplete_ = false;
    bool unloaded_ = false;
    bool queryingUnload_ = false;
};
