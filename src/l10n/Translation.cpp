/*
 * Turns Polish source texts and language codes into the words the program shows. On first use the
 * constant rows of the table header are copied into one Translation per language, and the Linux
 * wording into a second set of hashes; both live in function-local statics that later calls read
 * without changing. An interface text passes through lookup, which asks the Linux wording before
 * the shared table, and tr runs that lookup for the requested language and then for English. Month
 * and weekday words take the other route, through translation, which picks a whole language at
 * once.
 */
#include "l10n/Translation.h"

#include "l10n/TranslationTable.h"

#include <span>

namespace pallimar {

namespace {

// A function, not a global, so other files' static initialisers may already translate.
QString english() {
    return QStringLiteral("en");
}

// Polish texts that differ from their own key: the program's name and the longer premium label.
constexpr std::pair<const char*, const char*> polishExceptions[] = {
    {"Orvelle", "Pallimar"},
    {"Premium", "Premium · wielobarwna"},
    {"Logowanie zakończone. Możesz wrócić do aplikacji Orvelle.",
     "Logowanie zakończone. Możesz wrócić do aplikacji Pallimar."},
};

// One replacement text for one key in one language. Plain pointers keep linuxWording constexpr;
// linuxOverrides makes the QStrings on first use.
struct Override {
    // Must equal the code callers pass, such as "pl", since it becomes the outer hash key.
    const char* language;
    // The same Polish text callers give to tr, letter for letter. A key that differs from the
    // caller's is not found, and the shared table's wording appears instead.
    const char* key;
    const char* text;
};

// Named because four rows share it. The adjacent literals join into one string, so the space
// before each line break belongs to the key; without it the text would no longer match the shared
// table's.
constexpr char customTextHelp[] =
    "Do 25 znaków w czwartej kolumnie tapety. Wyświetlanie tekstu w pasku menu możesz włączyć lub wyłączyć "
    "osobno. Puste pole usuwa tekst z obu miejsc.";
// Has to stay identical to the shared table's key for the login question, or the rows using it
// stop applying.
constexpr char loginQuestionText[] =
    "Aplikacja będzie codziennie aktualizować tapetę po zalogowaniu. Zmienisz to w menu aplikacji.";

// Wording for Linux desktops where the shared table speaks of another system's keychain, its
// Applications folder, or "this Mac", and the texts of what only Linux desktops need (the window for a
// desktop without a tray). Looked up before the shared table, whose keys stay as they are.
constexpr Override linuxWording[] = {
    {"pl", "Nie udało się uzyskać dostępu do Pęku kluczy macOS.",
     "Nie udało się uzyskać dostępu do systemowego pęku kluczy."},
    {"en", "Nie udało się uzyskać dostępu do Pęku kluczy macOS.", "Could not access the system keyring."},
    {"de", "Nie udało się uzyskać dostępu do Pęku kluczy macOS.",
     "Zugriff auf den Schlüsselbund des Systems fehlgeschlagen."},
    {"fr", "Nie udało się uzyskać dostępu do Pęku kluczy macOS.",
     "Impossible d’accéder au trousseau du système."},

    {"pl", "Przenieś aplikację do folderu Programy", "Przenieś aplikację w stałe miejsce"},
    {"en", "Przenieś aplikację do folderu Programy", "Move the app to a permanent location"},
    {"de", "Przenieś aplikację do folderu Programy", "App an einen dauerhaften Ort bewegen"},
    {"fr", "Przenieś aplikację do folderu Programy", "Déplacez l’application vers un emplacement permanent"},

    {"pl", "Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.",
     "Skopiuj aplikację do folderu na własnym dysku, a potem uruchom ją stamtąd."},
    {"en", "Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.",
     "Copy the app to a folder on your own disk, then open it from there."},
    {"de", "Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.",
     "Kopiere die App in einen Ordner auf deinem eigenen Laufwerk und öffne sie dann von dort."},
    {"fr", "Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.",
     "Copiez l’application dans un dossier de votre propre disque, puis ouvrez-la depuis cet emplacement."},

    {"pl",
     "Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. W GNOME dodaj rozszerzenie, "
     "które pokazuje ikony w zasobniku.",
     "Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. W GNOME dodaj rozszerzenie, "
     "które "
     "pokazuje ikony w zasobniku."},
    {"en",
     "Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. W GNOME dodaj rozszerzenie, "
     "które pokazuje ikony w zasobniku.",
     "No tray was found, so the settings are in this window. On GNOME, add an extension that shows tray "
     "icons."},
    {"de",
     "Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. W GNOME dodaj rozszerzenie, "
     "które pokazuje ikony w zasobniku.",
     "Kein Infobereich gefunden, darum sind die Einstellungen in diesem Fenster. Unter GNOME brauchst du "
     "eine "
     "Erweiterung, die Symbole im Infobereich anzeigt."},
    {"fr",
     "Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. W GNOME dodaj rozszerzenie, "
     "które pokazuje ikony w zasobniku.",
     "Aucune zone de notification n’a été trouvée : les réglages sont donc dans cette fenêtre. Sous GNOME, "
     "ajoutez une extension qui affiche les icônes de la zone de notification."},

    // The panel, not a menu bar; the login question true with a tray and without one; the button that
    // edits the text told apart from the fourth column's choice of the same name.
    {"pl", "Pokazuj tekst w pasku menu", "Pokazuj tekst w panelu"},
    {"en", "Pokazuj tekst w pasku menu", "Show text in the panel"},
    {"de", "Pokazuj tekst w pasku menu", "Text in der Leiste anzeigen"},
    {"fr", "Pokazuj tekst w pasku menu", "Afficher le texte dans le panneau"},

    {"pl", customTextHelp,
     "Do 25 znaków w czwartej kolumnie tapety. Wyświetlanie tekstu w panelu możesz włączyć lub wyłączyć "
     "osobno. Puste pole usuwa tekst z obu miejsc."},
    {"en", customTextHelp,
     "Up to 25 characters in the fourth column of the wallpaper. You can show or hide the text in the panel "
     "separately. An empty field removes the text from both places."},
    {"de", customTextHelp,
     "Bis zu 25 Zeichen in der vierten Spalte des Hintergrunds. Du kannst den Text in der Leiste separat "
     "ein- "
     "oder ausblenden. Ein leeres Feld entfernt den Text an beiden Stellen."},
    {"fr", customTextHelp,
     "Jusqu’à 25 caractères dans la quatrième colonne du fond d’écran. Vous pouvez afficher ou masquer "
     "séparément le texte dans le panneau. Un champ vide supprime le texte aux deux endroits."},

    {"pl", loginQuestionText,
     "Aplikacja będzie codziennie aktualizować tapetę po zalogowaniu. Zmienisz to później opcją "
     "„Uruchamiaj przy logowaniu”."},
    {"en", loginQuestionText,
     "The app will keep your wallpaper up to date every day after you log in. You can change this later with "
     "“Open at login”."},
    {"de", loginQuestionText,
     "Die App aktualisiert deinen Hintergrund nach der Anmeldung jeden Tag. Du kannst das später mit „Bei "
     "der Anmeldung öffnen“ ändern."},
    {"fr", loginQuestionText,
     "L’application mettra à jour votre fond d’écran chaque jour après la connexion. Vous pourrez le "
     "modifier plus tard avec « Ouvrir à la connexion »."},

    {"pl", "Własny tekst…", "Edytuj własny tekst…"},

    {"fr", "Konto odłączono lokalnie. Uprawnienia możesz usunąć również na koncie Google.",
     "Le compte a été déconnecté sur cet ordinateur. Vous pouvez aussi retirer les autorisations dans votre "
     "compte Google."},
};

// The literals hold Polish, German and French letters as UTF-8, so they are decoded as such. A
// null pointer gives a null QString.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The member pointer picks the language and the rows keep their order, so index 0 of the months
// stays January whichever column is copied.
QStringList column(std::span<const table::WordRow> rows, const char* table::WordRow::*language) {
    QStringList words;
    for (const table::WordRow& row : rows)
        words << text(row.*language);
    return words;
}

// Copies one language out of the tables. Polish passes a null `strings`, as StringRow has no
// Polish column: each key then becomes its own text.
Translation build(const char* table::WordRow::*words, const char* table::StringRow::*strings) {
    Translation t{
        column(table::months, words), column(table::weekdays, words), column(table::headers, words), {}};
    // With the English column the key "Tak" maps to "Yes"; with a null member pointer it maps to
    // "Tak".
    for (const table::StringRow& row : table::strings)
        t.strings.insert(text(row.key), text(strings ? row.*strings : row.key));
    return t;
}

// Runs inside the initialiser of the static in translations(), so it must not call tr or
// translations(): that would re-enter an initialisation still in progress.
QMap<QString, Translation> buildTranslations() {
    QMap<QString, Translation> all{
        {QStringLiteral("pl"), build(&table::WordRow::pl, nullptr)},
        {QStringLiteral("en"), build(&table::WordRow::en, &table::StringRow::en)},
        {QStringLiteral("de"), build(&table::WordRow::de, &table::StringRow::de)},
        {QStringLiteral("fr"), build(&table::WordRow::fr, &table::StringRow::fr)},
    };
    // Has to follow the Polish build, because insert replaces: "Orvelle" first maps to itself,
    // then to "Pallimar".
    for (const auto& [key, polish] : polishExceptions)
        all[QStringLiteral("pl")].strings.insert(text(key), text(polish));
    return all;
}

// Language code to key to text. A language needs no row for a key, since lookup then goes on to
// the shared table.
const QHash<QString, QHash<QString, QString>>& linuxOverrides() {
    static const auto overrides = [] {
        QHash<QString, QHash<QString, QString>> byLanguage;
        // operator[] creates the inner hash at a language's first row. If a language repeats a
        // key, the later row wins.
        for (const Override& o : linuxWording)
            byLanguage[text(o.language)].insert(text(o.key), text(o.text));
        return byLanguage;
    }();
    return overrides;
}

// This language's text for the key, if it has one.
const QString* lookup(const QString& key, const QString& language) {
    // The result points into static hashes that stay unchanged after they are built, so the
    // pointer remains valid after the return.
    const auto overrides = linuxOverrides().constFind(language);
    if (overrides != linuxOverrides().cend()) {
        const auto found = overrides->constFind(key);
        if (found != overrides->cend())
            return &*found;
    }
    // Reached when the language has no override for this key. A null result lets tr try English.
    const auto entry = translations().constFind(language);
    if (entry == translations().cend())
        return nullptr;
    const auto found = entry->strings.constFind(key);
    return found == entry->strings.cend() ? nullptr : &*found;
}

} // namespace

// Kept apart from translations(), whose QMap sorts by code (de, en, fr, pl) and so loses the
// menu's order.
const QStringList& languageCodes() {
    static const QStringList codes{QStringLiteral("pl"), english(), QStringLiteral("de"),
                                   QStringLiteral("fr")};
    return codes;
}

// The strings here are the shared table's, without the Linux wording; interface texts that need it
// must go through tr.
const QMap<QString, Translation>& translations() {
    static const QMap<QString, Translation> all = buildTranslations();
    return all;
}

const Translation& translation(const QString& language) {
    const auto found = translations().constFind(language);
    // The English entry is dereferenced unchecked, so buildTranslations must keep an "en" entry.
    return found != translations().cend() ? *found : *translations().constFind(english());
}

// "Własny tekst…" in Polish gives the override "Edytuj własny tekst…", in French the table's
// "Texte personnalisé…". For "es", which has neither, the English override or table text is used.
QString tr(const QString& key, const QString& language) {
    if (const QString* found = lookup(key, language))
        return *found;
    if (const QString* found = lookup(key, english()))
        return *found;
    return key;
}

QString moreEventsText(qsizetype count, const QString& language) {
    // The French table text is the plural "+%d autres", so one event needs its own wording.
    if (count == 1 && language == QLatin1String("fr"))
        return QStringLiteral("+1 autre");
    // replace changes the copy tr returned, not the table. Three events in English turn "+%d more"
    // into "+3 more".
    return tr(QStringLiteral("+%d więcej"), language).replace(QStringLiteral("%d"), QString::number(count));
}

} // namespace pallimar
