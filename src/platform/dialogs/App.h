#pragma once

#include <QString>

// The application object: title, version and the program's folder.
namespace App {

inline constexpr const char* kTitle = "Welka 2000";
inline constexpr int kMajor = 2;
inline constexpr int kMinor = 0;
inline constexpr int kRevision = 6;

QString Title();
// Name of the help file in the program's folder.
QString HelpFile();
// Folder of the executable; a test may point it elsewhere.
QString Path();
void SetPathForTesting(const QString& path);
// The windows are laid out in twips for an 8-point sans-serif face; the
// toolkit's wider default face would clip their captions.
void SetInterfaceFont();
// Fontconfig's own set-up (its configuration and cache files, two thirds of
// reading the font list) needs no application object: begun on a worker
// before that object, it runs while the toolkit connects to the display.
void BeginReadingFontConfiguration();
// The rest of reading the system's font list, begun on a worker once the
// application object exists, runs while the main window's menus and tools
// are made, which need no font yet. Every later font lookup waits for it
// where it has to.
void BeginReadingFonts();
// Waits for that reading; call before the application object ends.
void EndReadingFonts();
// Qt's own buttons and dialogs speak the interface's language (German).
// False when the translation is not installed; the buttons stay English.
bool InstallToolkitTranslation();

// The program is ending on a signal from the system (logout, kill): from
// now on questions are not shown and get their declining answer.
void BeginEnding();
bool Ending();

}  // namespace App
