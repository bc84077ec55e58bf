/*
 * Holds the calendar words and interface texts of four languages as constant rows of UTF-8 string
 * pointers, one column per language. Two row types split the work: calendar words are identified
 * by their position in an array, interface texts by the Polish text in their first column. The
 * reader picks a column with a pointer to member and copies it into Qt lists and hashes once, so
 * lookups at run time work on those copies and not on these arrays. Nothing here checks a row, so
 * the order of rows and of columns is the contract with the code that reads them.
 */
#pragma once

// The four languages' words exactly as the program ships them. Strings are keyed by their Polish source
// text; Polish maps every key to itself except the few listed in Translation.cpp.
// Only Translation.cpp includes this file.

namespace pallimar::table {

// One calendar word in four languages, with no key: the row's position in its array is what
// identifies it. The starting day differs between arrays, so Monday is row 1 of weekdays, which
// begins on Sunday, but row 0 of headers. Moving a row moves the word in all four languages
// together. column() takes the array as a span and gets the length from it, so an added or dropped
// row compiles, changes the length of the resulting list and shifts the index of each row after
// it.
struct WordRow {
    // A word to show, not a key, unlike the first field of StringRow. Braces fill the fields in
    // declaration order, so {"Luty", "February", "Februar", "février"} puts "Luty" here. Letter
    // case is copied as written: the months are capitalised and the weekdays are not. A header
    // label does not identify its day, because "P" stands for both Monday (row 0) and Friday (row
    // 4); code that needs the day has to keep the index and cannot search for the label.
    const char* pl;
    // Also serves languages without a table: translation("es") returns the Translation built from
    // this column, so its month at index 1 is "February". That fallback works for a whole language
    // and not for single words. An empty cell in the German or French column would therefore be
    // shown empty, and not be filled from here, in contrast to tr, which falls back to English
    // separately for each missing key.
    const char* en;
    // All four fields have the same type, so swapping this one with its neighbour, in the struct
    // or in a row, still compiles. Some rows would not reveal the mistake, because English and
    // German agree there: "April", "August", "September" and "November" among the months, "Mo",
    // "Fr" and "Sa" among the headers. Rows such as "March" and "März", or "Tu" and "Di", show
    // which column is which.
    const char* de;
    // The last field, so a row written with three texts still compiles and leaves this pointer
    // null; QString::fromUtf8 turns that into a null string and the word appears blank. A further
    // language belongs after this field: the existing rows then keep their meaning, and each of
    // them needs a fifth text for the same reason. The label "Di" means Sunday here (row 6) but
    // Tuesday in the German column (row 1), so a label has meaning only together with its language
    // and position.
    const char* fr;
};

// One interface text. The rows end up in a hash, so their order does not affect what is found, in
// contrast to WordRow, and they can be grouped by subject. Should a key appear twice, the later
// row would win, because insert replaces the earlier value. There is no Polish field, as the key
// doubles as the Polish text. Adding a row is enough to make a text available in all four
// languages, since build() walks the whole array for each of them.
struct StringRow {
    // Does three jobs: it is the hash key in each language, the Polish text unless an exception or
    // override replaces it, and what tr returns when nothing matches. Matching is exact, so
    // "Własny tekst" and "Własny tekst…" are two separate texts. Changing one character means
    // changing the callers and the copies in linuxWording as well; a caller with the old spelling
    // would get its own Polish string back in every language. To reword the Polish alone, add an
    // entry to polishExceptions and leave the key.
    const char* key;
    // The text tr falls back to for a language without its own entry: "Tak" requested in "es"
    // gives "Yes". logText asks for "en" too, so the log's wording of errors comes from this
    // column wherever no Linux override takes precedence. The fallback tests whether an entry
    // exists, not whether it has content, so an empty text here would be returned as it is and the
    // Polish key would not step in. Placeholders must survive translation: "+%d more" needs its
    // "%d" for the count to appear.
    const char* en;
    // Numbered placeholders are bound by number, not by place, so a sentence may move them to suit
    // German word order. In "Der Ordner %1 konnte nicht erstellt werden: %2" the verb comes
    // between them, yet the first detail still goes to "%1" and the second to "%2". They may touch
    // other text, as in "%1-Fehler %2". substituteDetails reads a single digit, so "%10" would be
    // taken as "%1" followed by a zero, which limits a text to nine details.
    const char* de;
    // A text left out here is a null pointer, which becomes an empty entry and not a missing one:
    // lookup finds it, so tr returns an empty string without trying English. "+%d autres" is the
    // plural, and moreEventsText supplies "+1 autre" itself. Some texts are replaced before this
    // column is reached: the row about disconnecting the account says "sur ce Mac", while
    // linuxWording has a French entry with "sur cet ordinateur" that lookup finds first. Editing
    // such a row here does not change what tr returns for it.
    const char* fr;
};

// One row per line, as written, so the tables can be read and compared at a glance.
// clang-format off
// January first.
constexpr WordRow months[] = {
    {"Styczeń", "January", "Januar", "janvier"},
    {"Luty", "February", "Februar", "février"},
    {"Marzec", "March", "März", "mars"},
    {"Kwiecień", "April", "April", "avril"},
    {"Maj", "May", "Mai", "mai"},
    {"Czerwiec", "June", "Juni", "juin"},
    {"Lipiec", "July", "Juli", "juillet"},
    {"Sierpień", "August", "August", "août"},
    {"Wrzesień", "September", "September", "septembre"},
    {"Październik", "October", "Oktober", "octobre"},
    {"Listopad", "November", "November", "novembre"},
    {"Grudzień", "December", "Dezember", "décembre"},
};
// Sunday first.
constexpr WordRow weekdays[] = {
    {"niedziela", "Sunday", "Sonntag", "dimanche"},
    {"poniedziałek", "Monday", "Montag", "lundi"},
    {"wtorek", "Tuesday", "Dienstag", "mardi"},
    {"środa", "Wednesday", "Mittwoch", "mercredi"},
    {"czwartek", "Thursday", "Donnerstag", "jeudi"},
    {"piątek", "Friday", "Freitag", "vendredi"},
    {"sobota", "Saturday", "Samstag", "samedi"},
};
// Column labels of the month calendar, Monday first.
constexpr WordRow headers[] = {
    {"P", "Mo", "Mo", "Lu"},
    {"W", "Tu", "Di", "Ma"},
    {"Ś", "We", "Mi", "Me"},
    {"C", "Th", "Do", "Je"},
    {"P", "Fr", "Fr", "Ve"},
    {"S", "Sa", "Sa", "Sa"},
    {"N", "Su", "So", "Di"},
};
// Key (the Polish source text), English, German, French.
constexpr StringRow strings[] = {
    {"Orvelle", "Pallimar", "Pallimar", "Pallimar"},
    {"Błąd — ponowienie za maks. 5 minut", "Error — retry within 5 minutes", "Fehler — neuer Versuch innerhalb von 5 Minuten", "Erreur — nouvel essai sous 5 minutes"},
    {"Mocny gradient", "Strong gradient", "Kräftiger Farbverlauf", "Dégradé intense"},
    {"Paleta kolorów", "Color palette", "Farbpalette", "Palette de couleurs"},
    {"Jasność", "Appearance", "Darstellung", "Apparence"},
    {"Jasna", "Light", "Hell", "Clair"},
    {"Ciemna", "Dark", "Dunkel", "Sombre"},
    {"Kolorowa", "Colorful", "Farbig", "Coloré"},
    {"Premium", "Premium · multicolor", "Premium · mehrfarbig", "Premium · multicolore"},
    {"Uruchamiaj przy logowaniu", "Open at login", "Bei der Anmeldung öffnen", "Ouvrir à la connexion"},
    {"Uruchamiać przy logowaniu?", "Open at login?", "Bei der Anmeldung öffnen?", "Ouvrir à la connexion ?"},
    {"Aplikacja będzie codziennie aktualizować tapetę po zalogowaniu. Zmienisz to w menu aplikacji.", "The app will keep your wallpaper up to date every day after you log in. You can change this in the app’s menu.", "Die App aktualisiert deinen Hintergrund nach der Anmeldung jeden Tag. Du kannst das im Menü der App ändern.", "L’application mettra à jour votre fond d’écran chaque jour après la connexion. Vous pouvez le modifier dans le menu de l’application."},
    {"Tak", "Yes", "Ja", "Oui"},
    {"Nie teraz", "Not now", "Nicht jetzt", "Pas maintenant"},
    {"Przenieś aplikację do folderu Programy", "Move the app to Applications", "App in den Ordner „Programme“ bewegen", "Déplacez l’application dans Applications"},
    {"Przeciągnij aplikację do folderu Programy, a potem uruchom ją stamtąd.", "Drag the app to your Applications folder, then open it from there.", "Ziehe die App in den Ordner „Programme“ und öffne sie dann von dort.", "Faites glisser l’application dans le dossier Applications, puis ouvrez-la depuis cet emplacement."},
    {"OK", "OK", "OK", "OK"},
    {"Własny tekst", "Your text", "Dein Text", "Votre texte"},
    {"Ziarno", "Grain", "Körnung", "Grain"},
    {"Zaznaczenie dnia", "Day highlight", "Tagesmarkierung", "Mise en évidence du jour"},
    {"Delikatne wypełnienie", "Soft fill", "Dezente Füllung", "Remplissage discret"},
    {"Tylko obrys", "Outline only", "Nur Umriss", "Contour seul"},
    {"Własny tekst…", "Custom text…", "Eigener Text…", "Texte personnalisé…"},
    {"Zakończ do następnego logowania", "Quit until next login", "Bis zur nächsten Anmeldung beenden", "Quitter jusqu’à la prochaine connexion"},
    {"Zapisz", "Save", "Speichern", "Enregistrer"},
    {"Anuluj", "Cancel", "Abbrechen", "Annuler"},
    {"Wyczyść", "Clear", "Leeren", "Effacer"},
    {"Twój tekst…", "Your text…", "Dein Text…", "Votre texte…"},
    {"znaków", "characters", "Zeichen", "caractères"},
    {"Nie udało się ustawić tapety", "Could not set wallpaper", "Hintergrund konnte nicht festgelegt werden", "Impossible de définir le fond d’écran"},
    {"Brak błędu", "No error", "Kein Fehler", "Aucune erreur"},
    {"Brakuje pliku tekstury. Zainstaluj ponownie pełną paczkę aplikacji.", "Texture file missing. Reinstall the complete application package.", "Texturdatei fehlt. Installiere das vollständige Anwendungspaket erneut.", "Fichier de texture manquant. Réinstallez le paquet complet de l’application."},
    {"Ekrany nie są jeszcze gotowe.", "Displays are not ready yet.", "Die Bildschirme sind noch nicht bereit.", "Les écrans ne sont pas encore prêts."},
    {"Nieprawidłowa data", "Invalid date", "Ungültiges Datum", "Date non valide"},
    {"Język / Language", "Language", "Sprache", "Langue"},
    {"12 nastrojów roku", "12 moods of the year", "12 Stimmungen des Jahres", "12 ambiances de l’année"},
    {"Szałwia", "Sage", "Salbei", "Sauge"},
    {"Piasek", "Sand", "Sand", "Sable"},
    {"Lawenda", "Lavender", "Lavendel", "Lavande"},
    {"Ocean", "Ocean", "Ozean", "Océan"},
    {"Pudrowy róż", "Dusty rose", "Altrosa", "Rose poudré"},
    {"Grafit", "Graphite", "Graphit", "Graphite"},
    {"Retro · Oliwka", "Retro · Olive", "Retro · Olivgrün", "Rétro · Olive"},
    {"Retro · Pomarańcz", "Retro · Orange", "Retro · Orange", "Rétro · Orange"},
    {"Retro · Słoneczny żółty", "Retro · Sunny yellow", "Retro · Sonnengelb", "Rétro · Jaune soleil"},
    {"Retro · Ochra", "Retro · Ochre", "Retro · Ocker", "Rétro · Ocre"},
    {"Retro · Turkus", "Retro · Turquoise", "Retro · Türkis", "Rétro · Turquoise"},
    {"Retro · Petrol", "Retro · Petrol blue", "Retro · Petrol", "Rétro · Bleu pétrole"},
    {"Systemowy (automatycznie)", "System language (automatic)", "Systemsprache (automatisch)", "Langue du système (automatique)"},
    {"Pokazuj tekst w pasku menu", "Show text in menu bar", "Text in der Menüleiste anzeigen", "Afficher le texte dans la barre des menus"},
    {"Do 25 znaków w czwartej kolumnie tapety. Wyświetlanie tekstu w pasku menu możesz włączyć lub wyłączyć osobno. Puste pole usuwa tekst z obu miejsc.", "Up to 25 characters in the fourth column of the wallpaper. You can show or hide the text in the menu bar separately. An empty field removes the text from both places.", "Bis zu 25 Zeichen in der vierten Spalte des Hintergrunds. Du kannst den Text in der Menüleiste separat ein- oder ausblenden. Ein leeres Feld entfernt den Text an beiden Stellen.", "Jusqu’à 25 caractères dans la quatrième colonne du fond d’écran. Vous pouvez afficher ou masquer séparément le texte dans la barre des menus. Un champ vide supprime le texte aux deux endroits."},
    {"Czwarta kolumna", "Fourth column", "Vierte Spalte", "Quatrième colonne"},
    {"Dzisiejsze wydarzenia", "Today's events", "Heutige Termine", "Événements du jour"},
    {"Własny tekst + wydarzenia", "Custom text + events", "Eigener Text + Termine", "Texte personnel + événements"},
    {"Kalendarz Google…", "Google Calendar…", "Google Kalender…", "Google Agenda…"},
    {"Kalendarz Google", "Google Calendar", "Google Kalender", "Google Agenda"},
    {"Cały dzień", "All day", "Ganztägig", "Journée"},
    {"Bez tytułu", "Untitled", "Ohne Titel", "Sans titre"},
    {"+%d więcej", "+%d more", "+%d weitere", "+%d autres"},
    {"Połącz z Google", "Connect to Google", "Mit Google verbinden", "Se connecter à Google"},
    {"Odłącz konto Google", "Disconnect Google account", "Google-Konto trennen", "Déconnecter le compte Google"},
    {"Anuluj logowanie", "Cancel sign-in", "Anmeldung abbrechen", "Annuler la connexion"},
    {"Odśwież listę kalendarzy", "Reload calendar list", "Kalenderliste aktualisieren", "Actualiser les agendas"},
    {"Zapisz wybór", "Save selection", "Auswahl speichern", "Enregistrer la sélection"},
    {"Wybierz kalendarze widoczne na tapecie. Dostęp jest tylko do odczytu. Lista odświeża się co 2 minuty. Tytuły wydarzeń będą widoczne na pulpicie.", "Choose calendars to display on your wallpaper. Access is read-only. The list refreshes every 2 minutes. Event titles will be visible on your desktop.", "Wähle die Kalender für den Hintergrund. Der Zugriff ist nur lesend. Die Liste wird alle 2 Minuten aktualisiert. Termintitel sind auf dem Schreibtisch sichtbar.", "Choisissez les agendas à afficher. Accès en lecture seule. La liste est actualisée toutes les 2 minutes. Les titres des événements seront visibles sur le bureau."},
    {"Połączono z Google", "Connected to Google", "Mit Google verbunden", "Connecté à Google"},
    {"Konto Google nie jest połączone.", "No Google account connected.", "Kein Google-Konto verbunden.", "Aucun compte Google connecté."},
    {"Dokończ logowanie w przeglądarce.", "Complete sign-in in your browser.", "Schließe die Anmeldung im Browser ab.", "Terminez la connexion dans votre navigateur."},
    {"Konto Google zostało odłączone.", "Google account disconnected.", "Google-Konto getrennt.", "Compte Google déconnecté."},
    {"Konto odłączono lokalnie. Uprawnienia możesz usunąć również na koncie Google.", "The account was disconnected locally. You can also remove access in your Google account.", "Das Konto wurde lokal getrennt. Du kannst den Zugriff auch im Google-Konto entfernen.", "Le compte a été déconnecté sur ce Mac. Vous pouvez aussi retirer les autorisations dans votre compte Google."},
    {"Logowanie Google nie zostało skonfigurowane w tej wersji aplikacji.", "Google sign-in has not been configured for this app build.", "Die Google-Anmeldung wurde für diese App-Version noch nicht eingerichtet.", "La connexion Google n’a pas été configurée pour cette version de l’application."},
    {"Połącz ponownie konto Google.", "Reconnect your Google account.", "Verbinde dein Google-Konto erneut.", "Reconnectez votre compte Google."},
    {"Nie udzielono dostępu do kalendarza.", "Calendar access was not granted.", "Der Kalenderzugriff wurde nicht erteilt.", "L’accès à l’agenda n’a pas été autorisé."},
    {"Logowanie anulowane.", "Sign-in cancelled.", "Anmeldung abgebrochen.", "Connexion annulée."},
    {"Upłynął czas logowania. Spróbuj ponownie.", "Sign-in timed out. Please try again.", "Die Anmeldung ist abgelaufen. Versuche es erneut.", "La connexion a expiré. Réessayez."},
    {"Nie udało się odczytać odpowiedzi Google. Spróbuj ponownie.", "Could not read the Google response. Please try again.", "Die Google-Antwort konnte nicht gelesen werden. Versuche es erneut.", "Impossible de lire la réponse de Google. Réessayez."},
    {"Brak dostępu do wybranego kalendarza. Sprawdź wybór kalendarzy.", "Cannot access a selected calendar. Check your calendar selection.", "Kein Zugriff auf einen ausgewählten Kalender. Prüfe deine Auswahl.", "Impossible d’accéder à un agenda sélectionné. Vérifiez votre sélection."},
    {"Usługa Google Calendar API nie jest włączona dla tej aplikacji.", "Google Calendar API is not enabled for this app.", "Die Google Calendar API ist für diese App nicht aktiviert.", "L’API Google Calendar n’est pas activée pour cette application."},
    {"Nie udało się uzyskać dostępu do Pęku kluczy macOS.", "Could not access macOS Keychain.", "Zugriff auf den macOS-Schlüsselbund fehlgeschlagen.", "Impossible d’accéder au trousseau macOS."},
    {"Google ograniczyło liczbę zapytań. Aplikacja spróbuje później.", "Google limited requests. The app will try again later.", "Google hat die Anfragen begrenzt. Die App versucht es später erneut.", "Google a limité les requêtes. L’application réessaiera plus tard."},
    {"Nie udało się połączyć z Google. Dzisiejsza lista zostanie odświeżona później.", "Could not connect to Google. Today’s list will refresh later.", "Verbindung zu Google fehlgeschlagen. Die heutige Liste wird später aktualisiert.", "Connexion à Google impossible. La liste du jour sera actualisée plus tard."},
    {"Logowanie zakończone. Możesz wrócić do aplikacji Orvelle.", "Sign-in complete. You can return to Pallimar.", "Anmeldung abgeschlossen. Du kannst zu Pallimar zurückkehren.", "Connexion terminée. Vous pouvez revenir à Pallimar."},
    {"Google odrzuciło konfigurację klienta aplikacji. Wymagana jest aktualna konfiguracja od wydawcy.", "Google rejected the app client configuration. An updated configuration from the publisher is required.", "Google hat die Client-Konfiguration der App abgelehnt. Eine aktuelle Konfiguration des Herausgebers ist erforderlich.", "Google a refusé la configuration du client de l’application. Une configuration à jour de l’éditeur est nécessaire."},
    // Wayland desktops: how the wallpaper gets on screen there.
    // Google Calendar: selected calendars that could not be read, "%1" their titles.
    {"Brak dostępu do kalendarza „%1”. Sprawdź wybór kalendarzy.", "Cannot access the calendar “%1”. Check your calendar selection.", "Kein Zugriff auf den Kalender „%1“. Prüfe deine Auswahl.", "Impossible d’accéder à l’agenda « %1 ». Vérifiez votre sélection."},
    {"Brak dostępu do kalendarzy: %1. Sprawdź wybór kalendarzy.", "Cannot access these calendars: %1. Check your calendar selection.", "Kein Zugriff auf diese Kalender: %1. Prüfe deine Auswahl.", "Impossible d’accéder à ces agendas : %1. Vérifiez votre sélection."},
    {"Nie znaleziono programu swaybg, który pokazuje tapetę w tej sesji Wayland. Zainstaluj pakiet swaybg.", "swaybg, which shows the wallpaper in this Wayland session, was not found. Install the swaybg package.", "swaybg, das in dieser Wayland-Sitzung den Hintergrund anzeigt, wurde nicht gefunden. Installiere das Paket swaybg.", "swaybg, qui affiche le fond d’écran dans cette session Wayland, est introuvable. Installez le paquet swaybg."},
    {"Pozostałe monitory pokazują tę samą tapetę co monitor główny.", "Other monitors show the same wallpaper as the main monitor.", "Die anderen Monitore zeigen denselben Hintergrund wie der Hauptmonitor.", "Les autres moniteurs affichent le même fond d’écran que le moniteur principal."},
    // Errors the user sees: the desktops, files, the renderer and the command line. "%1", "%2"… are
    // names, paths and numbers, and the system's own words.
    {"Ten pulpit (XDG_CURRENT_DESKTOP=%1) nie jest obsługiwany, więc aplikacja nie może ustawić tapety.", "This desktop (XDG_CURRENT_DESKTOP=%1) is not supported, so the app cannot set the wallpaper.", "Dieser Desktop (XDG_CURRENT_DESKTOP=%1) wird nicht unterstützt, darum kann die App den Hintergrund nicht festlegen.", "Ce bureau (XDG_CURRENT_DESKTOP=%1) n’est pas pris en charge : l’application ne peut donc pas définir le fond d’écran."},
    {"Nie rozpoznano pulpitu (zmienna XDG_CURRENT_DESKTOP nie jest ustawiona), więc aplikacja nie może ustawić tapety.", "The desktop is not known (XDG_CURRENT_DESKTOP is not set), so the app cannot set the wallpaper.", "Der Desktop ist unbekannt (XDG_CURRENT_DESKTOP ist nicht gesetzt), darum kann die App den Hintergrund nicht festlegen.", "Le bureau est inconnu (XDG_CURRENT_DESKTOP n’est pas défini) : l’application ne peut donc pas définir le fond d’écran."},
    {"Pulpit nie przyjął tapety (%1).", "The desktop did not take the wallpaper (%1).", "Der Desktop hat den Hintergrund nicht übernommen (%1).", "Le bureau n’a pas accepté le fond d’écran (%1)."},
    {"Pulpit nie zachował tapety (%1).", "The desktop did not keep the wallpaper (%1).", "Der Desktop hat den Hintergrund nicht behalten (%1).", "Le bureau n’a pas conservé le fond d’écran (%1)."},
    {"Monitor nie ma nazwy, której pulpit potrzebuje do ustawienia tapety.", "The monitor has no name the desktop can use to set its wallpaper.", "Der Monitor hat keinen Namen, mit dem der Desktop seinen Hintergrund festlegen kann.", "Le moniteur n’a pas de nom que le bureau puisse utiliser pour définir son fond d’écran."},
    {"Ścieżka tapety (%2) zawiera znaki, których %1 nie przyjmuje.", "The wallpaper’s path (%2) holds characters %1 does not accept.", "Der Pfad des Hintergrunds (%2) enthält Zeichen, die %1 nicht annimmt.", "Le chemin du fond d’écran (%2) contient des caractères que %1 n’accepte pas."},
    {"Ustawienie tapety pulpitu jest zablokowane (%1).", "The desktop’s wallpaper setting is locked (%1).", "Die Hintergrund-Einstellung des Desktops ist gesperrt (%1).", "Le réglage du fond d’écran du bureau est verrouillé (%1)."},
    {"Brakuje schematu ustawień pulpitu %1.", "The desktop’s settings schema %1 is not installed.", "Das Einstellungsschema %1 des Desktops ist nicht installiert.", "Le schéma de réglages %1 du bureau n’est pas installé."},
    {"Plasma nie ma pulpitu na monitorze w położeniu %1.", "Plasma has no desktop on the monitor at %1.", "Plasma hat keine Arbeitsfläche auf dem Monitor bei %1.", "Plasma n’a pas de bureau sur le moniteur situé en %1."},
    {"Usługa wyglądu pulpitu Deepin nie działa.", "Deepin’s appearance service is not running.", "Der Darstellungsdienst von Deepin läuft nicht.", "Le service d’apparence de Deepin n’est pas lancé."},
    {"Plik %1 nie jest listą monitorów, więc aplikacja go nie zmienia.", "%1 is not a list of monitors, so the app leaves it alone.", "%1 ist keine Liste von Monitoren, darum lässt die App die Datei unverändert.", "%1 n’est pas une liste de moniteurs : l’application n’y touche donc pas."},
    {"Nie udało się uruchomić programu %1 (%2).", "Could not start %1 (%2).", "%1 konnte nicht gestartet werden (%2).", "Impossible de lancer %1 (%2)."},
    {"%1 nie odpowiada.", "%1 is not answering.", "%1 antwortet nicht.", "%1 ne répond pas."},
    {"Program %1 zgłosił błąd: %2", "%1 reported an error: %2", "%1 meldet einen Fehler: %2", "%1 a signalé une erreur : %2"},
    {"Program %1 zakończył działanie z błędem.", "%1 ended with an error.", "%1 wurde mit einem Fehler beendet.", "%1 s’est terminé avec une erreur."},
    {"Program swaybg zakończył działanie zaraz po uruchomieniu. Czy kompozytor obsługuje protokół layer-shell?", "swaybg ended right after it started. Does the compositor offer the layer shell?", "swaybg wurde gleich nach dem Start beendet. Bietet der Compositor die Layer-Shell an?", "swaybg s’est arrêté aussitôt lancé. Le compositeur propose-t-il la layer shell ?"},
    {"Nie udało się zapisać procesu swaybg w folderze %1.", "Could not record the swaybg process in %1.", "Der swaybg-Prozess konnte nicht in %1 vermerkt werden.", "Impossible d’enregistrer le processus swaybg dans %1."},
    {"Nie udało się połączyć z serwerem X11.", "Could not connect to the X11 display.", "Verbindung zum X11-Display fehlgeschlagen.", "Impossible de se connecter à l’affichage X11."},
    {"Ekran X11 używa formatu kolorów, którego aplikacja nie obsługuje (głębia %1).", "The X11 display uses a color format the app does not support (depth %1).", "Das X11-Display nutzt ein Farbformat, das die App nicht unterstützt (Farbtiefe %1).", "L’affichage X11 utilise un format de couleur que l’application ne prend pas en charge (profondeur %1)."},
    {"Nie udało się przekazać tapety do serwera X11.", "Could not hand the wallpaper to the X11 display.", "Der Hintergrund konnte nicht an das X11-Display übergeben werden.", "Impossible de transmettre le fond d’écran à l’affichage X11."},
    {"Nie udało się narysować tapety.", "Could not draw the wallpaper.", "Der Hintergrund konnte nicht gezeichnet werden.", "Impossible de dessiner le fond d’écran."},
    {"Tapeta o wymiarach %1 × %2 pikseli przekracza %3 mln pikseli, które aplikacja rysuje.", "A wallpaper of %1 × %2 pixels is larger than the %3 million pixels the app draws.", "Ein Hintergrund mit %1 × %2 Pixeln ist größer als die %3 Millionen Pixel, die die App zeichnet.", "Un fond d’écran de %1 × %2 pixels dépasse les %3 millions de pixels que l’application dessine."},
    {"Nie udało się zakodować tapety jako PNG.", "Could not encode the wallpaper as PNG.", "Der Hintergrund konnte nicht als PNG kodiert werden.", "Impossible d’encoder le fond d’écran en PNG."},
    {"Nie udało się wykonać operacji. (Błąd %1 %2.)", "The operation could not be completed. (%1 error %2.)", "Der Vorgang konnte nicht abgeschlossen werden. (%1-Fehler %2.)", "L’opération n’a pas pu être effectuée. (Erreur %1 %2.)"},
    {"Nie udało się odczytać pliku %1: %2", "Could not read %1: %2", "%1 konnte nicht gelesen werden: %2", "Impossible de lire %1 : %2"},
    {"Nie udało się zapisać pliku %1: %2", "Could not write %1: %2", "%1 konnte nicht geschrieben werden: %2", "Impossible d’écrire %1 : %2"},
    {"Nie udało się zapisać pliku %1: nazwa nie jest poprawnym tekstem UTF-8.", "Could not write %1: the name is not valid UTF-8.", "%1 konnte nicht geschrieben werden: Der Name ist kein gültiges UTF-8.", "Impossible d’écrire %1 : le nom n’est pas de l’UTF-8 valide."},
    {"Nie udało się utworzyć folderu %1: %2", "Could not create the folder %1: %2", "Der Ordner %1 konnte nicht erstellt werden: %2", "Impossible de créer le dossier %1 : %2"},
    {"Nie udało się zmienić nazwy pliku %1: %2", "Could not rename %1: %2", "%1 konnte nicht umbenannt werden: %2", "Impossible de renommer %1 : %2"},
    {"Nie udało się otworzyć folderu %1: %2", "Could not open the folder %1: %2", "Der Ordner %1 konnte nicht geöffnet werden: %2", "Impossible d’ouvrir le dossier %1 : %2"},
    {"Nie udało się ograniczyć dostępu do folderu %1: %2", "Could not restrict access to the folder %1: %2", "Der Zugriff auf den Ordner %1 konnte nicht beschränkt werden: %2", "Impossible de restreindre l’accès au dossier %1 : %2"},
    {"Folder %1 jest dowiązaniem symbolicznym, a musi być zwykłym folderem.", "The folder %1 is a symbolic link; it must be a folder of its own.", "Der Ordner %1 ist ein symbolischer Link; er muss ein eigener Ordner sein.", "Le dossier %1 est un lien symbolique ; il doit s’agir d’un vrai dossier."},
    {"Nie udało się usunąć %1: %2", "Could not delete %1: %2", "%1 konnte nicht gelöscht werden: %2", "Impossible de supprimer %1 : %2"},
    {"Nie udało się odczytać zawartości folderu %1: %2", "Could not list the folder %1: %2", "Der Inhalt des Ordners %1 konnte nicht gelesen werden: %2", "Impossible de lister le dossier %1 : %2"},
    {"Nie udało się odczytać właściwości %1: %2", "Could not read the properties of %1: %2", "Die Eigenschaften von %1 konnten nicht gelesen werden: %2", "Impossible de lire les propriétés de %1 : %2"},
    {"brak sesji pulpitu, w której można by uruchomić aplikację (zmienne DISPLAY i WAYLAND_DISPLAY nie są ustawione); opcja --export tworzy tapetę bez niej, zobacz --help", "no desktop session to run in (DISPLAY and WAYLAND_DISPLAY are unset); --export renders a wallpaper without one, see --help", "keine Desktop-Sitzung zum Starten (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt); --export erstellt einen Hintergrund auch ohne, siehe --help", "aucune session de bureau où démarrer (DISPLAY et WAYLAND_DISPLAY ne sont pas définis) ; --export crée un fond d’écran sans session, voir --help"},
    {"nie można uruchomić aplikacji w tej sesji pulpitu: %1", "cannot start in this desktop session: %1", "Start in dieser Desktop-Sitzung nicht möglich: %1", "impossible de démarrer dans cette session de bureau : %1"},
    {"brak wtyczki Wayland dla Qt (pakiet Debiana qt6-wayland)", "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)", "das Wayland-Plugin von Qt ist nicht installiert (Debian-Paket qt6-wayland)", "le module Wayland de Qt n’est pas installé (paquet Debian qt6-wayland)"},
    {"nie można połączyć się z ekranem Wayland %1", "cannot connect to the Wayland display %1", "keine Verbindung zum Wayland-Display %1", "connexion impossible à l’affichage Wayland %1"},
    {"zmienna DISPLAY nie jest ustawiona", "DISPLAY is unset", "DISPLAY ist nicht gesetzt", "DISPLAY n’est pas défini"},
    {"nie można otworzyć ekranu X %1", "cannot open the X display %1", "das X-Display %1 lässt sich nicht öffnen", "impossible d’ouvrir l’affichage X %1"},
    {"aplikacja już działa", "already running", "läuft bereits", "déjà en cours d’exécution"},
    {"instalacja jest niekompletna: %1", "the installation is incomplete: %1", "die Installation ist unvollständig: %1", "l’installation est incomplète : %1"},
    {"nie można zablokować pliku %1: %2", "cannot lock %1: %2", "%1 lässt sich nicht sperren: %2", "impossible de verrouiller %1 : %2"},
    {"Nie udało się zapisać na standardowe wyjście: %1", "Could not write standard output: %1", "Die Standardausgabe konnte nicht geschrieben werden: %1", "Impossible d’écrire sur la sortie standard : %1"},
    // Settings that cannot be written, and a screen that keeps the user's own picture.
    {"Błąd — ustawienia nie zostaną zapamiętane", "Error — settings will not be kept", "Fehler — Einstellungen werden nicht gespeichert", "Erreur — les réglages ne seront pas conservés"},
    {"Nie udało się zapisać ustawień", "Could not save settings", "Einstellungen konnten nicht gespeichert werden", "Impossible d’enregistrer les réglages"},
    {"Zmiany obowiązują tylko do zamknięcia aplikacji, bo nie można zapisać pliku ustawień.", "Changes last only until the app quits, because the settings file cannot be written.", "Änderungen gelten nur, bis die App beendet wird, weil die Einstellungsdatei nicht geschrieben werden kann.", "Les modifications ne valent que jusqu’à la fermeture de l’application, car le fichier de réglages ne peut pas être écrit."},
    {"Na ekranie jest tapeta wybrana przez Ciebie. Pallimar jej nie zmienia.", "A wallpaper you chose is on screen. Pallimar leaves it as it is.", "Auf dem Bildschirm ist ein Hintergrund, den du gewählt hast. Pallimar ändert ihn nicht.", "Un fond d’écran que vous avez choisi est affiché. Pallimar n’y touche pas."},
    {"Pokaż znów tapetę Pallimar", "Show Pallimar’s wallpaper again", "Pallimar-Hintergrund wieder anzeigen", "Afficher de nouveau le fond d’écran Pallimar"},
    {"Plik ustawień %1 jest tylko do odczytu.", "The settings file %1 is read-only.", "Die Einstellungsdatei %1 ist schreibgeschützt.", "Le fichier de réglages %1 est en lecture seule."},
    // A Google client file of the user's own, chosen in the Google Calendar window.
    {"Wybierz plik klienta…", "Choose client file…", "Client-Datei wählen…", "Choisir le fichier client…"},
    {"Wybierz plik klienta OAuth Google", "Choose a Google OAuth client file", "Google-OAuth-Client-Datei wählen", "Choisir un fichier client OAuth Google"},
    {"Plik %1 nie jest plikiem klienta Google typu „Aplikacja komputerowa”. Nic nie zmieniono.", "%1 is not the client file of a Google desktop app. Nothing was changed.", "%1 ist keine Client-Datei einer Google-Desktop-App. Es wurde nichts geändert.", "%1 n’est pas le fichier client d’une application de bureau Google. Rien n’a été modifié."},
    // The tray item's text in the panel, and the Pallimar window without a tray.
    {"Panel nie pokazuje tu tekstu obok ikon.", "The panel here shows no text beside icons.", "Die Leiste hier zeigt keinen Text neben Symbolen.", "Le panneau n’affiche pas ici de texte à côté des icônes."},
    {"Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie.", "No tray was found, so the settings are in this window.", "Kein Infobereich gefunden, darum sind die Einstellungen in diesem Fenster.", "Aucune zone de notification n’a été trouvée : les réglages sont donc dans cette fenêtre."},
    {"Nie otwieraj tego okna przy starcie", "Don’t open this window at start", "Dieses Fenster beim Start nicht öffnen", "Ne pas ouvrir cette fenêtre au démarrage"},
};
// clang-format on

} // namespace pallimar::table
