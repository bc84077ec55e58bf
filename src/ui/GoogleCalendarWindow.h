#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace pallimar {

class GoogleCalendarController;

// The one window where the user connects or disconnects the Google account, cancels a sign-in, reads
// the status and picks the calendars shown on the wallpaper. A thin view: every button calls one
// controller operation, and `refresh` redraws everything from the controller. Closing only hides it.
class GoogleCalendarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 540;
    static constexpr int contentHeight = 495;

    // `language` is asked afresh on every refresh and on connect.
    GoogleCalendarWindow(GoogleCalendarController& calendar, std::function<QString()> language,
                         QWidget* parent = nullptr);

    void refresh();
    // Shows the window centred and in front, and asks for a fresh calendar list.
    void present();

    void connectionAction();
    void cancelAction();
    void reload();
    // Saves the checked calendars as the selection and closes the window.
    void save();

    QLabel* statusLabel() const { return statusLabel_; }
    QPushButton* connectButton() const { return connectButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* reloadButton() const { return reloadButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QScrollArea* list() const { return list_; }
    const QList<QCheckBox*>& boxes() const { return boxes_; }

private:
    QString listSignature() const;
    void rebuildList();

    GoogleCalendarController& calendar_;
    const std::function<QString()> language_;
    QLabel* statusLabel_;
    QPushButton* connectButton_;
    QPushButton* cancelButton_;
    QPushButton* reloadButton_;
    QPushButton* saveButton_;
    QScrollArea* list_;
    QList<QCheckBox*> boxes_;
    QString listSignature_;
};

} // namespace pallimar
