#include "ui/CustomTextEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

const QString en = QStringLiteral("en");

TEST(CustomTextEditor, ShowsTheStoredTextAndCountsCharactersInTheLanguage) {
    CustomTextEditor editor(QStringLiteral("Hello, world"), en);
    EXPECT_EQ(editor.field()->text(), QStringLiteral("Hello, world"));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("12 / 25 characters"));
    EXPECT_EQ(editor.field()->placeholderText(), QStringLiteral("Your text…"));
    EXPECT_TRUE(editor.saveButton()->isDefault());
    EXPECT_EQ(editor.clearButton()->text(), QStringLiteral("Clear"));
    EXPECT_EQ(editor.field()->accessibleName(), QStringLiteral("Your text"));

    CustomTextEditor polish(QString(), QStringLiteral("pl"));
    EXPECT_EQ(polish.counter()->text(), QStringLiteral("0 / 25 znaków"));
    EXPECT_EQ(polish.field()->placeholderText(), QStringLiteral("Twój tekst…"));
    // Combining marks and emoji sequences count as one character each, as the user sees them.
    CustomTextEditor graphemes(QStringLiteral("e\u0301👩‍👩‍👧"), en);
    EXPECT_EQ(graphemes.counter()->text(), QStringLiteral("2 / 25 characters"));
}

// What a paste, a typed key or an input method inserts into the field: the part that fits goes in
// where the caret is, the user's text stays, and one undo gives the text from before. Inserted texts that
// begin or end like the text around the caret must not be taken for it.
TEST(CustomTextEditor, KeepsTheTypedTextAndInsertsWhatFits) {
    const QString full = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    const struct {
        const char* name;
        QString text;
        int caret;
        int selected; // characters selected after the caret
        QString inserted;
        QString expected;
        int expectedCaret;
    } cases[] = {
        {"typing into a full field", full, 3, 0, QStringLiteral("Z"), full, 3},
        {"a long paste into an empty field", QString(), 0, 0, QString(40, u'x'), QString(25, u'x'), 25},
        {"a paste into the middle", full.left(20), 5, 0, QStringLiteral("0123456789"),
         QStringLiteral("abcde01234fghijklmnopqrst"), 10},
        {"line breaks and tabs", QStringLiteral("one"), 3, 0, QStringLiteral(" a\nb\tc\r\n"),
         QStringLiteral("one a b c  "), 11},
        {"whole characters only", full.left(23), 23, 0, QStringLiteral("e\u0301👩‍👩‍👧xyz"),
         full.left(23) + QStringLiteral("e\u0301👩‍👩‍👧"), 23 + 10},
        {"over a selection", full, 2, 3, QStringLiteral("0123456789"),
         QStringLiteral("ab012fghijklmnopqrstuvwxy"), 5},
        {"starting with the text after the caret", QStringLiteral("hello world"), 6, 0,
         QStringLiteral("wonderful big wide world of ours"), QStringLiteral("hello wonderful big world"), 20},
        {"over a selection it starts like", QStringLiteral("hello world"), 6, 5,
         QStringLiteral("wide world of ours and more"), QStringLiteral("hello wide world of ours "), 25},
        {"a line break after the character at the caret", QStringLiteral("aX"), 0, 0, QStringLiteral("a\n"),
         QStringLiteral("a aX"), 2},
        {"ending with the text before the caret", QStringLiteral("xyz"), 3, 0, QString(30, u'z'),
         QStringLiteral("xyz") + QString(22, u'z'), 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomTextEditor editor(c.text, en);
        CustomTextField* field = editor.field();
        field->setCursorPosition(c.caret);
        if (c.selected > 0)
            field->setSelection(c.caret, c.selected);
        if (c.inserted.size() == 1) {
            QTest::keyClicks(field, c.inserted);
        } else {
            QGuiApplication::clipboard()->setText(c.inserted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->cursorPosition(), c.expectedCaret);
        EXPECT_EQ(editor.counter()->text(), CustomTextEditor::counterText(c.expected, en));
        field->undo();
        EXPECT_EQ(field->text(), c.text);
    }
}

TEST(CustomTextEditor, AnInputMethodCommitFollowsTheSameRule) {
    CustomTextEditor editor(QString(24, u'a'), en);
    CustomTextField* field = editor.field();
    field->setCursorPosition(24);

    // A composition is not text yet: nothing is counted or cut while it runs.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_EQ(field->text(), QString(24, u'a'));

    // Its commit goes in as far as it fits.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("かな"));
    QCoreApplication::sendEvent(field, &commit);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QString(24, u'a') + QStringLiteral("か"));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("25 / 25 characters"));

    // A commit that begins like the text after the caret goes in at the caret.
    field->setText(QStringLiteral("hello world"));
    field->setCursorPosition(6);
    QInputMethodEvent wonderful;
    wonderful.setCommitString(QStringLiteral("wonderful big wide world"));
    QCoreApplication::sendEvent(field, &wonderful);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("hello wonderful big world"));

    // One that replaces the word before the caret takes that word's place.
    QInputMethodEvent replacing;
    replacing.setCommitString(QStringLiteral("marvellous"), -14, 9);
    QCoreApplication::sendEvent(field, &replacing);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("hello marvellou big world"));
    field->undo();
    EXPECT_EQ(field->text(), QStringLiteral("hello wonderful big world"));
}

TEST(CustomTextEditor, ButtonsDecideWhatIsStored) {
    const struct {
        QPushButton* (CustomTextEditor::*button)() const;
        std::optional<QString> result;
    } cases[] = {
        {&CustomTextEditor::saveButton, QStringLiteral("new text")},
        {&CustomTextEditor::clearButton, QString()},
        {&CustomTextEditor::cancelButton, std::nullopt},
    };
    for (const auto& c : cases) {
        CustomTextEditor editor(QStringLiteral("old"), en);
        editor.field()->setText(QStringLiteral("new text"));
        (editor.*c.button)()->click();
        EXPECT_EQ(editor.result(), c.result);
        EXPECT_FALSE(editor.isVisible());
    }
    // Closing the window any other way changes nothing.
    CustomTextEditor editor(QStringLiteral("old"), en);
    editor.field()->setText(QStringLiteral("new"));
    editor.reject();
    EXPECT_EQ(editor.result(), std::nullopt);
}

TEST(CustomTextEditor, RunsModallyAndReturnsTheSavedText) {
    // Enter in the field presses the default button.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<CustomTextEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->field()->setText(QStringLiteral("line\nbreak")); // set by the program: cleaned on saving
        QTest::keyClick(editor->field(), Qt::Key_Return);
    });
    EXPECT_EQ(editCustomText(QStringLiteral("old"), en), QStringLiteral("line break"));
}

} // namespace
} // namespace pallimar
