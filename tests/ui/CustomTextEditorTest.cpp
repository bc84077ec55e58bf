#include "ui/CustomTextEditor.h"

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

    CustomTextEditor polish(QString(), QStringLiteral("pl"));
    EXPECT_EQ(polish.counter()->text(), QStringLiteral("0 / 25 znaków"));
    EXPECT_EQ(polish.field()->placeholderText(), QStringLiteral("Twój tekst…"));
    // Combining marks and emoji sequences count as one character each, as the user sees them.
    CustomTextEditor graphemes(QStringLiteral("e\u0301👩‍👩‍👧"), en);
    EXPECT_EQ(graphemes.counter()->text(), QStringLiteral("2 / 25 characters"));
}

TEST(CustomTextEditor, CleansWhileTheUserTypesAndKeepsTheCaret) {
    CustomTextEditor editor(QString(), en);
    CustomTextField* field = editor.field();

    field->insert(QStringLiteral("one\ntwo\tthree\r\n")); // a paste
    EXPECT_EQ(field->text(), QStringLiteral("one two three  "));

    field->clear();
    field->insert(QString(40, u'x'));
    EXPECT_EQ(field->text(), QString(25, u'x'));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("25 / 25 characters"));
    EXPECT_EQ(field->cursorPosition(), 25);

    // Typing in the middle of a full field: the extra character at the end goes, the caret stays.
    field->setText(QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    field->setCursorPosition(3);
    QTest::keyClicks(field, QStringLiteral("Z"));
    EXPECT_EQ(field->text(), QStringLiteral("abcZdefghijklmnopqrstuvwx"));
    EXPECT_EQ(field->cursorPosition(), 4);

    // A text of spaces is content, not nothing.
    field->setText(QStringLiteral("   "));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("3 / 25 characters"));
}

TEST(CustomTextEditor, LeavesAnInputMethodCompositionAloneUntilItIsCommitted) {
    CustomTextEditor editor(QString(24, u'a'), en);
    CustomTextField* field = editor.field();
    field->setCursorPosition(24);

    // Commit two characters while a composition continues: no cut, the composition survives.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    composing.setCommitString(QStringLiteral("xy"));
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_TRUE(field->composing());
    EXPECT_EQ(field->text(), QString(24, u'a') + QStringLiteral("xy"));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("24 / 25 characters"));

    // The composition ends (commit without a new pre-edit): now the text is cut to 25.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_FALSE(field->composing());
    EXPECT_EQ(field->text(), QString(24, u'a') + QStringLiteral("x"));
    EXPECT_EQ(editor.counter()->text(), QStringLiteral("25 / 25 characters"));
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
        editor->field()->setText(QStringLiteral("line\nbreak"));
        QTest::keyClick(editor->field(), Qt::Key_Return);
    });
    EXPECT_EQ(editCustomText(QStringLiteral("old"), en), QStringLiteral("line break"));
}

} // namespace
} // namespace pallimar
