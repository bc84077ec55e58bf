#include "ui/CustomTextEditor.h"

#include "l10n/Translation.h"
#include "render/CustomText.h"

#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace pallimar {

namespace {

int userPerceivedLength(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

void CustomTextField::inputMethodEvent(QInputMethodEvent* event) {
    // Known before the base class applies the event, because applying it may report a text change.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    if (!composing_)
        emit compositionEnded();
}

CustomTextEditor::CustomTextEditor(const QString& text, const QString& language, QWidget* parent)
    : QDialog(parent)
    , language_(language)
    , field_(new CustomTextField(text, this))
    , counter_(new QLabel(counterText(text, language), this)) {
    setWindowTitle(pallimar::tr(QStringLiteral("Orvelle"), language));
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

    connect(field_, &QLineEdit::textChanged, this, &CustomTextEditor::textDidChange);
    connect(field_, &CustomTextField::compositionEnded, this, &CustomTextEditor::textDidChange);
    field_->setFocus();
}

QString CustomTextEditor::counterText(const QString& text, const QString& language) {
    return QStringLiteral("%1 / %2 ").arg(userPerceivedLength(text)).arg(customTextMaxCharacters) +
           pallimar::tr(QStringLiteral("znaków"), language);
}

void CustomTextEditor::textDidChange() {
    if (field_->composing())
        return;
    const QString current = field_->text();
    const QString cleaned = cleanCustomText(current);
    if (cleaned != current) {
        const int caret = std::min<int>(field_->cursorPosition(), int(cleaned.size()));
        field_->setText(cleaned); // re-enters this function once, with nothing left to clean
        field_->setCursorPosition(caret);
    }
    counter_->setText(counterText(cleaned, language_));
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
