// Qt's own texts (the standard buttons of message boxes and dialogs) in the desktop's language.
// The game's own texts are not translated: they are the same under every locale.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace zemblox {

// Installs Qt's translations for the locale on the running application and returns them (owned
// by the application). Returns nullptr when the system has none for that locale: the buttons
// then stay in English.
QTranslator* InstallQtTranslations(const QLocale& locale);

}  // namespace zemblox
