/*
 * Pins the wording users see, from the per-language tables through key lookup to finished error
 * sentences. The Polish text doubles as the lookup key, so tests pass Polish in and compare what
 * comes out for a language code. The code "it" stands for a language without a table and is
 * expected to give English. Table contents are read through translation(), while tr() may return
 * different words for the same key, so the two are checked separately.
 */
#include "l10n/Translation.h"

#include "l10n/ErrorText.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

// These are whole table keys and must match the table character for character; with a typo the
// lookups below would miss their entry.
const QString keyring = QStringLiteral("Nie udało się uzyskać dostępu do Pęku kluczy macOS.");
const QString moveTitle = QStringLiteral("Przenieś aplikację do folderu Programy");
const QString moveText =
    QStringLiteral("Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.");
const QString disconnected =
    QStringLiteral("Konto odłączono lokalnie. Uprawnienia możesz usunąć również na koncie Google.");

// front() requires a non-empty string, so pass only words known to have text.
bool startsUpperCase(const QString& word) {
    return word.front().isUpper();
}

} // namespace

TEST(Translations, EveryLanguageHasTheFullTables) {
    EXPECT_EQ(languageCodes(), QStringList({"pl", "en", "de", "fr"}));
    // Stops the test if a language is missing, because the lines below index the table by these
    // codes. The keys compare in sorted order, unlike the list above, which starts with Polish.
    ASSERT_EQ(translations().keys(), QStringList({"de", "en", "fr", "pl"}));
    const auto polishKeys = translations()["pl"].strings.keys();
    // Adding or removing a text means changing this number; the loop then holds the other
    // languages to the same keys.
    EXPECT_EQ(polishKeys.size(), 188);
    for (const QString& code : languageCodes()) {
        SCOPED_TRACE(code.toStdString());
        const Translation& t = translation(code);
        EXPECT_EQ(t.months.size(), 12);
        EXPECT_EQ(t.weekdays.size(), 7);
        EXPECT_EQ(t.headers.size(), 7);
        // Comparing sets ignores order and catches both a missing key and a surplus one, which
        // equal counts alone would not.
        EXPECT_EQ(QSet<QString>(t.strings.keyBegin(), t.strings.keyEnd()),
                  QSet<QString>(polishKeys.begin(), polishKeys.end()));
        for (const QString& text : t.strings)
            EXPECT_FALSE(text.isEmpty());
        // Casing is part of the data: French and Polish weekdays are lower case, the rest capitalised.
        EXPECT_EQ(startsUpperCase(t.months[0]), code != "fr");
        // Polish is the mixed case: its months are capitalised but its weekdays are not, so "pl"
        // expects true above and false here.
        EXPECT_EQ(startsUpperCase(t.weekdays[0]), code == "en" || code == "de");
    }
    // The arrays start on different days: weekdays at Sunday, headers at Monday. Sunday is
    // therefore index 0 in one and 6 in the other. Months count from zero, so index 7 is August.
    EXPECT_EQ(translation("pl").weekdays[0], "niedziela");
    EXPECT_EQ(translation("de").headers[0], "Mo");
    EXPECT_EQ(translation("fr").months[7], "août");
    // Compares addresses: an unknown code yields the English entry itself, not an equal copy.
    EXPECT_EQ(&translation("it"), &translation("en"));
}

// The French word changes with the count, "autre" for 1 and "autres" for 2, so the number has to
// reach the choice of text.
TEST(Translations, MoreEventsAgreesWithItsNumberInFrench) {
    const struct {
        qsizetype count;
        const char* language;
        const char* expected;
    } cases[] = {
        {1, "fr", "+1 autre"},   {2, "fr", "+2 autres"}, {1, "en", "+1 more"},
        {3, "de", "+3 weitere"}, {1, "pl", "+1 więcej"}, {1, "it", "+1 more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moreEventsText(c.count, QString::fromUtf8(c.language)), QString::fromUtf8(c.expected))
            << c.count << c.language;
}

TEST(Translations, TrFallsBackToEnglishThenToTheKey) {
    // The "+%d" row shows that tr() hands placeholders back unfilled. An empty language code
    // behaves like an unknown one and gives English.
    const struct {
        const char* key;
        const char* language;
        const char* expected;
    } cases[] = {
        {"Cały dzień", "fr", "Journée"},
        {"Cały dzień", "it", "All day"},
        {"Cały dzień", "", "All day"},
        {"Cały dzień", "pl", "Cały dzień"},
        {"+%d więcej", "de", "+%d weitere"},
        {"Polski", "pl", "Polski"},
        {"Français", "de", "Français"},
        {"Deutsch", "it", "Deutsch"},
        {"", "en", ""},
        // The three Polish texts that differ from their keys.
        {"Premium", "pl", "Premium · wielobarwna"},
        {"Logowanie zakończone. Możesz wrócić do aplikacji Orvelle.", "pl",
         "Logowanie zakończone. Możesz wrócić do aplikacji Pallimar."},
        {"Premium", "en", "Premium · multicolor"},
    };
    for (const auto& c : cases) {
        // The std::string comes first because two plain char pointers cannot be joined with +.
        SCOPED_TRACE(std::string(c.key) + " / " + c.language);
        EXPECT_EQ(tr(QString::fromUtf8(c.key), QString::fromUtf8(c.language)), QString::fromUtf8(c.expected));
    }
    // This key differs from its text in every language, so even Polish and the unknown code must
    // look it up rather than echo the key.
    for (const char* language : {"pl", "en", "de", "fr", "it"})
        EXPECT_EQ(tr("Orvelle", language), "Pallimar") << language;
}

TEST(Translations, LinuxWordingReplacesMentionsOfTheMacButNotTheTable) {
    const struct {
        QString key;
        const char* language;
        const char* expected;
    } cases[] = {
        {keyring, "pl", "Nie udało się uzyskać dostępu do systemowego pęku kluczy."},
        {keyring, "en", "Could not access the system keyring."},
        {keyring, "de", "Zugriff auf den Schlüsselbund des Systems fehlgeschlagen."},
        {keyring, "fr", "Impossible d’accéder au trousseau du système."},
        {keyring, "it", "Could not access the system keyring."},
        {moveTitle, "pl", "Przenieś aplikację w stałe miejsce"},
        {moveTitle, "en", "Move the app to a permanent location"},
        {moveTitle, "de", "App an einen dauerhaften Ort bewegen"},
        {moveTitle, "fr", "Déplacez l’application vers un emplacement permanent"},
        {moveText, "pl", "Skopiuj aplikację do folderu na własnym dysku, a potem uruchom ją stamtąd."},
        {moveText, "en", "Copy the app to a folder on your own disk, then open it from there."},
        {moveText, "de",
         "Kopiere die App in einen Ordner auf deinem eigenen Laufwerk und öffne sie dann von dort."},
        {moveText, "fr",
         "Copiez l’application dans un dossier de votre propre disque, puis ouvrez-la depuis cet "
         "emplacement."},
        {disconnected, "fr",
         "Le compte a été déconnecté sur cet ordinateur. Vous pouvez aussi retirer les autorisations dans "
         "votre "
         "compte Google."},
        // Only the French text names the machine; the others keep the shared wording.
        {disconnected, "pl", "Konto odłączono lokalnie. Uprawnienia możesz usunąć również na koncie Google."},
        {disconnected, "en",
         "The account was disconnected locally. You can also remove access in your Google account."},
        {disconnected, "de",
         "Das Konto wurde lokal getrennt. Du kannst den Zugriff auch im Google-Konto entfernen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " / " + c.language);
        EXPECT_EQ(tr(c.key, c.language), QString::fromUtf8(c.expected));
    }
    // The shared table keeps its own words under the same keys.
    EXPECT_EQ(translation("en").strings[keyring], "Could not access macOS Keychain.");
    // The Polish entry equals its key, yet tr() returned other words for it above, so the
    // replacement happens during lookup and leaves the table alone.
    EXPECT_EQ(translation("pl").strings[moveTitle], moveTitle);
    EXPECT_EQ(
        translation("fr").strings[disconnected],
        QStringLiteral("Le compte a été déconnecté sur ce Mac. Vous pouvez aussi retirer les autorisations "
                       "dans votre compte Google."));
}

// An error's sentence in each language, with what reads the same in all of them put in place.
TEST(ErrorText, FillsTheSentenceOfEachLanguageWithItsDetails) {
    // The path itself contains "%2" to prove that details are filled in one pass. Filling %1 first
    // and %2 afterwards would also replace the marker inside the path, giving "/tmp/100No space
    // left.png".
    const AppError full = platformError(QStringLiteral("Nie udało się zapisać pliku %1: %2"),
                                        {QStringLiteral("/tmp/100%2.png"), QStringLiteral("No space left")});
    EXPECT_EQ(describe(full, "pl"), "Nie udało się zapisać pliku /tmp/100%2.png: No space left");
    // German opens with the path, so a translation may move its details within the sentence.
    EXPECT_EQ(describe(full, "de"), "/tmp/100%2.png konnte nicht geschrieben werden: No space left");
    EXPECT_EQ(describe(full, "it"), "Could not write /tmp/100%2.png: No space left");
    // logText() takes no language and gives the English sentence, whatever the user reads.
    EXPECT_EQ(logText(full), "Could not write /tmp/100%2.png: No space left");

    // A system's own words pass as they are; an error without words names its domain and code.
    EXPECT_EQ(describe(platformError(QStringLiteral("Disk quota exceeded")), "fr"), "Disk quota exceeded");
    // With the text left empty, the sentence is built from domain "PNG" and code 2, and the words
    // around them still follow the language.
    EXPECT_EQ(describe(AppError{QStringLiteral("PNG"), 2, {}}, "de"),
              "Der Vorgang konnte nicht abgeschlossen werden. (PNG-Fehler 2.)");
    EXPECT_EQ(logText(AppError{QStringLiteral("PNG"), 2, {}}),
              "The operation could not be completed. (PNG error 2.)");
}
