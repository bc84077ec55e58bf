/*
 * Stacks the sections above a Close button and passes the current language down to them. present()
 * refreshes before it shows the window, so a language changed while it was hidden is picked up.
 */
#include "ui/CalendarsWindow.h"

#include "l10n/Translation.h"
#include "ui/WindowFront.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace pallimar {

CalendarsWindow::CalendarsWindow(std::function<QString()> language, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , language_(std::move(language))
    , sectionsLayout_(new QVBoxLayout) {
    setObjectName(QStringLiteral("calendarsWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sectionsLayout_);
    // Takes up spare height, so the sections stay at the top and the button at the bottom.
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
    setMinimumWidth(460);
}

void CalendarsWindow::addSection(CalendarsSection* section) {
    section->setParent(this);
    sectionsLayout_->addWidget(section);
    sections_.append(section);
    // Filled at once, since the window may already be showing.
    section->refresh(language_());
}

void CalendarsWindow::refresh() {
    const QString language = language_();
    setWindowTitle(pallimar::tr(QStringLiteral("Kalendarze"), language));
    if (auto* close = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close))
        close->setText(pallimar::tr(QStringLiteral("Zamknij"), language));
    for (CalendarsSection* section : sections_)
        section->refresh(language);
}

void CalendarsWindow::present() {
    refresh();
    // Measured after refresh(), as the texts decide the size. Later calls keep the size and place
    // the user gave the window.
    if (!placed_)
        adjustSize();
    showInFront(*this, !placed_);
    placed_ = true;
}

} // namespace pallimar
