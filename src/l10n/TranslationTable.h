#pragma once

// The four languages' words exactly as the program ships them. Strings are keyed by their Polish source
// text; Polish maps every key to itself except the few listed in Translation.cpp.
// Only Translation.cpp includes this file.

namespace pallimar::table {

struct WordRow {
    const char* pl;
    const char* en;
    const char* de;
    const char* fr;
};

struct StringRow {
    const char* key;
    const char* en;
    const char* de;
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
    {"Nie znaleziono programu swaybg, który pokazuje tapetę w tej sesji Wayland. Zainstaluj pakiet swaybg.", "swaybg, which shows the wallpaper in this Wayland session, was not found. Install the swaybg package.", "swaybg, das in dieser Wayland-Sitzung das Hintergrundbild anzeigt, wurde nicht gefunden. Installiere das Paket swaybg.", "swaybg, qui affiche le fond d’écran dans cette session Wayland, est introuvable. Installez le paquet swaybg."},
    {"Pozostałe monitory pokazują tę samą tapetę co monitor główny.", "Other monitors show the same wallpaper as the main monitor.", "Die anderen Monitore zeigen dasselbe Hintergrundbild wie der Hauptmonitor.", "Les autres moniteurs affichent le même fond d’écran que le moniteur principal."},
    // Settings that cannot be written, and a screen that keeps the user's own picture.
    {"Błąd — ustawienia nie zostaną zapamiętane", "Error — settings will not be kept", "Fehler — Einstellungen werden nicht gespeichert", "Erreur — les réglages ne seront pas conservés"},
    {"Nie udało się zapisać ustawień", "Could not save settings", "Einstellungen konnten nicht gespeichert werden", "Impossible d’enregistrer les réglages"},
    {"Zmiany obowiązują tylko do zamknięcia aplikacji, bo nie można zapisać pliku ustawień.", "Changes last only until the app quits, because the settings file cannot be written.", "Änderungen gelten nur, bis die App beendet wird, weil die Einstellungsdatei nicht geschrieben werden kann.", "Les modifications ne valent que jusqu’à la fermeture de l’application, car le fichier de réglages ne peut pas être écrit."},
    {"Na ekranie jest tapeta wybrana przez Ciebie. Pallimar jej nie zmienia.", "A wallpaper you chose is on screen. Pallimar leaves it as it is.", "Auf dem Bildschirm ist ein Hintergrund, den du gewählt hast. Pallimar ändert ihn nicht.", "Un fond d’écran que vous avez choisi est affiché. Pallimar n’y touche pas."},
    {"Pokaż znów tapetę Pallimar", "Show Pallimar’s wallpaper again", "Pallimar-Hintergrund wieder anzeigen", "Afficher de nouveau le fond d’écran Pallimar"},
};
// clang-format on

} // namespace pallimar::table
