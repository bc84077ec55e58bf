#pragma once

#include "core/AppError.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace pallimar {

class GoogleCalendarController;

// The one window where the user connects or disconnects the Google account, cancels a sign-in, reads
// the status and picks the calendars shown on the wallpaper; while Google is unconfigured, it takes in
// the user's own client file. A thin view: every button calls one controller operation, and `refresh`
// redraws everything from the controller. Closing only hides it.
class GoogleCalendarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 540;
    static constexpr int contentHeight = 495;

    // `language` is asked afresh on every refresh and on connect.
    GoogleCalendarWindow(GoogleCalendarController& calendar, std::function<QString()> language,
                         QWidget* parent = nullptr);

    // Asks for the path of a client file; none when the user cancels. A file dialog unless replaced.
    std::function<std::optional<QString>()> pickClientFile;
    // Takes the client file at a path in, and with it a controller of its own (through
    // setController); its error is shown in the window. The button is offered only when set.
    std::function<Status(const QString& path)> useClientFile;

    // Shows `calendar` from now on: the controller made for a new client file.
    void setController(GoogleCalendarController& calendar);

    void refresh();
    // Shows the window centred and in front, and asks for a fresh calendar list.
    void present();

    void connectionAction();
    void cancelAction();
    // While unconfigured: picks a client file and hands it to `useClientFile`.
    void chooseClientFile();
    void reload();
    // Saves the checked calendars as the selection and closes the window.
    void save();

    QLabel* statusLabel() const { return statusLabel_; }
    QPushButton* connectButton() const { return connectButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* clientFileButton() const { return clientFileButton_; }
    QPushButton* reloadButton() const { return reloadButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QScrollArea* list() const { return list_; }
    const QList<QCheckBox*>& boxes() const { return boxes_; }

private:
    QString listSignature() const;
    void rebuildList();

    GoogleCalendarController* calendar_;
    const std::function<QString()> language_;
    QLabel* statusLabel_;
    QPushButton* connectButton_;
    QPushButton* cancelButton_;
    QPushButton* clientFileButton_;
    QPushButton* reloadButton_;
    QPushButton* saveButton_;
    QScrollArea* list_;
    QList<QCheckBox*> boxes_;
    QString listSignature_;
    // Why the last chosen client file was refused; shown until the next choice.
    std::optional<AppError> clientFileError_;
};

} // namespace pallimar
