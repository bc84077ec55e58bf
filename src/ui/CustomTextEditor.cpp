#include "ui/CustomTextEditor.h"

#include "l10n/Translation.h"
#include "render/CustomText.h"
#include "ui/Alerts.h"

#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace pallimar {

namespace {

int userPerceivedLength(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

// The longest start of `inserted`, whole characters only, that keeps `before + it + after` within the
// limit; line breaks and tabs become spaces.
QString fittingPart(const QString& before, const QString& inserted, const QString& after) {
    const QString candidate = spacesForLineBreaks(inserted);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, candidate);
    qsizetype fits = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        if (userPerceivedLength(before + candidate.left(end) + after) > customTextMaxCharacters)
            break;
        fits = end;
    }
    return candidate.left(fits);
}

// Turns back every edit whose result is not already clean, and has the part of it that fits inserted
// once the field has undone it. Changing the text from here instead would clear the undo history.
class KeepTypedText : public QValidator {
public:
    KeepTypedText(const QString& text, CustomTextField* field)
        : QValidator(field)
        , field_(field)
        , accepted_(text) {}

    State validate(QString& input, int&) const override {
        if (cleanCustomText(input) == input) {
            accepted_ = input;
            return Acceptable;
        }
        // Where the edit went in, not where the texts begin to differ: an inserted text that begins
        // like the text after the caret would otherwise be taken for it.
        const CustomTextField::EditPlace place = field_->placeBeforeEdit();
        const QString before = accepted_.left(place.start);
        const QString after = accepted_.mid(place.start + place.replaced);
        // An edit that is not one insertion at that place (an input method's replacement next to a
        // selection) is turned back as a whole.
        if (input.size() < before.size() + after.size() || !input.startsWith(before) ||
            !input.endsWith(after))
            return Invalid;
        const QString part =
            fittingPart(before, input.mid(before.size(), input.size() - before.size() - after.size()), after);
        // Only once the field has turned the edit back; a text set by the program stays as set.
        if (!part.isEmpty())
            QMetaObject::invokeMethod(
                field_,
                [field = field_, part, text = accepted_, place] {
                    if (field->text() != text)
                        return;
                    field->setSelection(static_cast<int>(place.start), static_cast<int>(place.replaced));
                    field->insert(part);
                },
                Qt::QueuedConnection);
        return Invalid;
    }

private:
    CustomTextField* field_;
    mutable QString accepted_;
};

} // namespace

CustomTextField::CustomTextField(const QString& text, QWidget* parent)
    : QLineEdit(parent) {
    setValidator(new KeepTypedText(text, this));
    connect(this, &QLineEdit::cursorPositionChanged, this, &CustomTextField::notePlace);
    connect(this, &QLineEdit::selectionChanged, this, &CustomTextField::notePlace);
    setText(text);
}

CustomTextField::EditPlace CustomTextField::currentPlace() const {
    if (hasSelectedText())
        return {selectionStart(), selectionLength()};
    return {cursorPosition(), 0};
}

void CustomTextField::notePlace() {
    if (!inInputMethodEvent_)
        placeBeforeEdit_ = currentPlace();
}

void CustomTextField::inputMethodEvent(QInputMethodEvent* event) {
    // A commit may replace text next to the caret, and Qt moves the caret past it before it checks it:
    // the place is the one the event names.
    if (event->replacementLength() > 0 && !hasSelectedText()) {
        const qsizetype length = text().size();
        const qsizetype start =
            std::clamp<qsizetype>(cursorPosition() + event->replacementStart(), 0, length);
        placeBeforeEdit_ = {start, std::min<qsizetype>(event->replacementLength(), length - start)};
    }
    inInputMethodEvent_ = true;
    QLineEdit::inputMethodEvent(event);
    inInputMethodEvent_ = false;
    notePlace();
}

CustomTextEditor::CustomTextEditor(const QString& text, const QString& language, QWidget* parent)
    : QDialog(parent)
    , language_(language)
    , field_(new CustomTextField(text, this))
    , counter_(new QLabel(counterText(text, language), this)) {
    setWindowTitle(pallimar::tr(QStringLiteral("Orvelle"), language));
    setObjectName(customTextEditorName);
    setModal(true);

    auto* message = new QLabel(pallimar::tr(QStringLiteral("Własny tekst"), language), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* information = new QLabel(
        pallimar::tr(
            QStringLiteral("Do 25 znaków w czwartej kolumnie tapety. Wyświetlanie tekstu w pasku menu "
                           "możesz włączyć lub wyłączyć osobno. Puste pole usuwa tekst z obu miejsc."),
            language),
        this);
    information->setWordWrap(true);

    field_->setPlaceholderText(pallimar::tr(QStringLiteral("Twój tekst…"), language));
    // Read out as the dialog's message, with its explanation; the counter follows it.
    message->setBuddy(field_);
    field_->setAccessibleName(message->text());
    field_->setAccessibleDescription(information->text());
    field_->setMinimumWidth(340);
    // A little smaller than the body text (11 against 13 points on a desktop with 13-point text).
    QFont small = counter_->font();
    small.setPointSizeF(small.pointSizeF() * 11 / 13);
    counter_->setFont(small);
    counter_->setForegroundRole(QPalette::PlaceholderText);

    auto* buttons = new QDialogButtonBox(this);
    save_ =
        buttons->addButton(pallimar::tr(QStringLiteral("Zapisz"), language), QDialogButtonBox::AcceptRole);
    cancel_ =
        buttons->addButton(pallimar::tr(QStringLiteral("Anuluj"), language), QDialogButtonBox::RejectRole);
    clear_ =
        buttons->addButton(pallimar::tr(QStringLiteral("Wyczyść"), language), QDialogButtonBox::ResetRole);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Save;
        accept();
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Clear;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(information);
    layout->addSpacing(8);
    layout->addWidget(field_);
    layout->addWidget(counter_);
    layout->addWidget(buttons);

    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { counter_->setText(counterText(text, language_)); });
    field_->setFocus();
}

QString CustomTextEditor::counterText(const QString& text, const QString& language) {
    return QStringLiteral("%1 / %2 ").arg(userPerceivedLength(text)).arg(customTextMaxCharacters) +
           pallimar::tr(QStringLiteral("znaków"), language);
}

std::optional<QString> CustomTextEditor::result() const {
    switch (choice_) {
    case Choice::Save:
        return cleanCustomText(field_->text());
    case Choice::Clear:
        return QString();
    case Choice::Cancel:
        break;
    }
    return std::nullopt;
}

std::optional<QString> editCustomText(const QString& text, const QString& language) {
    CustomTextEditor editor(text, language);
    // A tray program has no active window: the dialog must come to the front on its own.
    editor.setWindowFlag(Qt::WindowStaysOnTopHint);
    editor.show();
    editor.raise();
    editor.activateWindow();
    editor.exec();
    return editor.result();
}

} // namespace pallimar
