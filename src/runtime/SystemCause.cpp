/*
 * Gives a German sentence for an errno value, from a fixed table first, then from the C library's
 * messages, and last as a bare number. The library is asked through locale objects of its own, so
 * the process's locale stays as it is.
 */
#include "runtime/SystemCause.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string.h>

namespace rt {

namespace {

// Null means the table has no text and sends SystemCause on to the C library.
const char* commonCause(int errnum) {
    switch (errnum) {
    case ENOENT: return "Datei oder Verzeichnis nicht gefunden";
    case EACCES: return "Zugriff verweigert";
    case EPERM: return "Vorgang nicht erlaubt";
    case ENOSPC: return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
    case EDQUOT: return "Der zugeteilte Speicherplatz (Quota) ist erschöpft";
    case EFBIG: return "Die Datei ist zu groß";
    case EROFS: return "Das Dateisystem ist nur lesbar eingehängt";
    case EIO: return "Ein-/Ausgabefehler";
    case EEXIST: return "Die Datei existiert bereits";
    case ENOTDIR: return "Ist kein Verzeichnis";
    case EISDIR: return "Ist ein Verzeichnis";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    case EMFILE: return "Zu viele offene Dateien";
    case ENFILE: return "Zu viele offene Dateien im System";
    case EBUSY: return "Gerät oder Ressource ist belegt";
    case ETXTBSY: return "Die Programmdatei ist belegt";
    case EAGAIN: return "Die Ressource ist zur Zeit nicht verfügbar";
    case ENOMEM: return "Nicht genügend Hauptspeicher verfügbar";
    case EINVAL: return "Ungültiges Argument";
    case ELOOP: return "Zu viele Ebenen von symbolischen Verknüpfungen";
    case EXDEV: return "Ungültige Verknüpfung über Gerätegrenzen hinweg";
    case ENOTEMPTY: return "Das Verzeichnis ist nicht leer";
    case ESTALE: return "Veraltete Dateizugriffsnummer (NFS)";
    case ETIMEDOUT: return "Die Zeit für die Verbindung ist abgelaufen";
    case EPIPE: return "Die Gegenseite hat die Verbindung geschlossen";
    case EINTR: return "Unterbrochener Systemaufruf";
    case ENXIO: return "Kein solches Gerät oder keine solche Adresse";
    case ENODEV: return "Kein solches Gerät";
    default: return nullptr;
    }
}

}  // namespace

std::string SystemCause(int errnum) {
    if (const char* text = commonCause(errnum))
        return text;
    // The rest from the C library's own German messages, where a German
    // locale and its message catalog are installed; otherwise the number.
    // The catalog's texts are converted to the locale's character type, so
    // under a "C" one every umlaut would come out as "?".
    std::string result;
    if (locale_t german =
            newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "de_DE.UTF-8", static_cast<locale_t>(0))) {
        // The same message in the "C" locale serves as a comparison: without a German catalog the
        // library falls back to its untranslated text, and equal texts reveal that.
        locale_t plain = newlocale(LC_MESSAGES_MASK, "C", static_cast<locale_t>(0));
        // Copied into a string at once, because the next strerror_l call may reuse the buffer
        // behind the pointer.
        const std::string translated = strerror_l(errnum, german);
        // If the comparison locale could not be made, the text is taken unchecked.
        if (plain == static_cast<locale_t>(0) || translated != strerror_l(errnum, plain))
            result = translated;
        if (plain != static_cast<locale_t>(0))
            freelocale(plain);
        freelocale(german);
    }
    // Reached with nothing when there is no German locale or no translation; 200 then gives
    // "Systemfehler 200".
    if (result.empty())
        result = "Systemfehler " + std::to_string(errnum);
    return result;
}

}  // namespace rt
