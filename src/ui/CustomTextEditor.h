#pragma once

#include <QDialog>
#include <QLineEdit>

#include <optional>

class QLabel;
class QPushButton;

namespace pallimar {

// The custom text's field. What the user already typed always stays: an edit that would leave more
// than 25 characters, or a line break or tab, is turned back as a whole, and only what fits of the
// inserted text (breaks and tabs as spaces) goes in instead, where the edit went in, as an edit of its
// own, so the caret and undo work as for any other input. An input method's composition is not text
// yet and is left alone.
class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    // Where an edit goes in: over the selection, or at the caret when nothing is selected.
    struct EditPlace {
        qsizetype start = 0;
        qsizetype replaced = 0;
    };

    explicit CustomTextField(const QString& text, QWidget* parent = nullptr);

    // Where the edit being checked went in. The field tells of a moved caret or selection only once it
    // has checked the edit that moved them, so this is the place as it was before the edit (for an
    // input method's commit, the text the commit replaces).
    EditPlace placeBeforeEdit() const { return placeBeforeEdit_; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    EditPlace currentPlace() const;
    void notePlace();

    EditPlace placeBeforeEdit_;
    bool inInputMethodEvent_ = false;
};

// The modal editor of the custom text: the field keeps itself clean while the user types (line breaks
// and tabs become spaces, nothing beyond 25 characters) and a counter shows the characters used.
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
