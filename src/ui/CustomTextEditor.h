#pragma once

#include <QDialog>
#include <QLineEdit>

#include <optional>

class QLabel;
class QPushButton;

namespace pallimar {

// A line edit that knows whether an input method is composing in it, so the live clean-up can leave
// a composition alone (cutting or replacing the text would cancel it) and run once it is committed.
class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    bool composing() const { return composing_; }

signals:
    void compositionEnded();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool composing_ = false;
};

// The modal editor of the custom text: the field cleans itself while the user types (line breaks and
// tabs become spaces, nothing beyond 25 characters) and a counter shows the characters used.
class CustomTextEditor : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Save, Cancel, Clear };

    CustomTextEditor(const QString& text, const QString& language, QWidget* parent = nullptr);

    // "7 / 25 characters" in `language`, counting user-perceived characters.
    static QString counterText(const QString& text, const QString& language);

    CustomTextField* field() const { return field_; }
    QLabel* counter() const { return counter_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* clearButton() const { return clear_; }
    Choice choice() const { return choice_; }
    // What Save or Clear stores; nothing after Cancel or any other ending.
    std::optional<QString> result() const;

private:
    void textDidChange();

    QString language_;
    CustomTextField* field_;
    QLabel* counter_;
    QPushButton* save_;
    QPushButton* cancel_;
    QPushButton* clear_;
    Choice choice_ = Choice::Cancel;
};

// Runs the editor modally on top of everything; the new text, or nothing when the user cancelled.
std::optional<QString> editCustomText(const QString& text, const QString& language);

} // namespace pallimar
