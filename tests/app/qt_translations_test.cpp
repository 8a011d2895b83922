/*
 * Checks, once per locale case, that Qt's own translations make a message box's standard Yes, No
 * and OK buttons read in that locale while the box's main text stays exactly as given. Each case
 * installs the translator returned by InstallQtTranslations and builds a box with all three
 * buttons. It compares the labels with mnemonic ampersands removed, then removes and deletes the
 * translator so it does not carry into the next case.
 */
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

namespace zemblox {
namespace {

// One locale's expectations: name labels the test, locale is parsed by QLocale, and the three
// labels are UTF-8 text as the buttons should show it.
struct ButtonsCase {
  const char* name;
  const char* locale;
  const char* yes;
  const char* no;
  const char* ok;
};

// Test names say which case failed; the parameter needs no byte dump.
void PrintTo(const ButtonsCase& c, std::ostream* os) { *os << c.name; }

class StandardButtons : public testing::TestWithParam<ButtonsCase> {};

// Removes '&' so a mnemonic marker such as "&Yes" compares equal to "Yes"; the box is always built
// with all three buttons, so button() finds each one asked for here.
QString Shown(QMessageBox& box, QMessageBox::StandardButton which) {
  return box.button(which)->text().remove(QLatin1Char('&'));
}

// The question and error boxes speak the desktop's language on their buttons; the game's own
// text in them is left as it is.
TEST_P(StandardButtons, SpeakTheLocalesLanguage) {
  const ButtonsCase& c = GetParam();
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Only non-English cases need Qt's .qm catalogues; the presence of the Russian one is taken as
  // the sign they are installed, and without it the case is skipped rather than failed.
  if (QString(c.locale) != "en_US" && !QDir(dir).exists(QStringLiteral("qtbase_ru.qm")))
    GTEST_SKIP() << "Qt's translations are not installed in " << dir.toStdString()
                 << " (Debian package qt6-translations-l10n)";

  QTranslator* installed = InstallQtTranslations(QLocale(QString::fromLatin1(c.locale)));
  QMessageBox box(QMessageBox::Question, QStringLiteral("Zemblox v.1.2."),
                  QStringLiteral("Доступна новая версия"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
  EXPECT_EQ(Shown(box, QMessageBox::Yes), QString::fromUtf8(c.yes));
  EXPECT_EQ(Shown(box, QMessageBox::No), QString::fromUtf8(c.no));
  EXPECT_EQ(Shown(box, QMessageBox::Ok), QString::fromUtf8(c.ok));
  EXPECT_EQ(box.text(), QStringLiteral("Доступна новая версия"));
  // InstallQtTranslations may return null, so removal is guarded; deleting a null pointer does
  // nothing.
  if (installed) QCoreApplication::removeTranslator(installed);
  delete installed;
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardButtons,
                         testing::Values(ButtonsCase{"Russian", "ru_RU", "Да", "Нет", "OK"},
                                         ButtonsCase{"English", "en_US", "Yes", "No", "OK"}),
                         [](const testing::TestParamInfo<ButtonsCase>& info) {
                           // The case name becomes the test's suffix, e.g.
                           // Cases/StandardButtons.SpeakTheLocalesLanguage/Russian.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zemblox
