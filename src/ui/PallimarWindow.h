#pragma once

#include "ui/Tray.h"

#include <QDialog>
#include <QMap>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace pallimar {

class SettingsStore;

// The window that offers everything the tray menu offers, for desktops without a tray and for
// whoever starts the program a second time. Its controls carry the menu's texts and act through the
// same operations; `refresh` redraws them from the tray's entries. Closing only hides it.
class PallimarWindow : public QDialog {
    Q_OBJECT
public:
    PallimarWindow(Tray& tray, SettingsStore& store, QWidget* parent = nullptr);

    void refresh();
    // Shows the window, centred the first time, and brings it to the front.
    void present();
    // Without a tray: the line that says so and what to do about it, and the choice not to open the
    // window at the start.
    void setWithoutTray(bool withoutTray);

    QLabel* noTrayNotice() const { return notice_; }
    QCheckBox* skipAtStartBox() const { return skipAtStart_; }
    // The control of one menu entry: a push button, a check box, a combo box or, for a note, a label.
    QWidget* control(TrayEntry::Id id) const { return controls_.value(id); }
    // The text under an error entry's button: what failed and why.
    QLabel* detail(TrayEntry::Id id) const { return details_.value(id); }

private:
    QWidget* makeControl(TrayEntry::Id id, TrayEntry::Kind kind);
    // An error entry: its button, and the reason below it.
    void addErrorEntry(QBoxLayout* layout, TrayEntry::Id id);
    void refreshControl(const TrayEntry& entry);
    void growAroundCentre();

    Tray& tray_;
    SettingsStore& store_;
    QLabel* notice_;
    QCheckBox* skipAtStart_;
    QMap<TrayEntry::Id, QWidget*> controls_;
    QMap<TrayEntry::Id, QLabel*> details_;
    QMap<TrayEntry::Id, QLabel*> labels_;
    bool placed_ = false;
};

} // namespace pallimar
