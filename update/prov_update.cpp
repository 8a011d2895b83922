#include "update/prov_update.h"

#include <QByteArray>
#include <QChar>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include "update/update_page.h"
#include "update/update_request.h"

namespace zemblox {

namespace {

// QMessageBox centres itself over its parent; the question belongs in the middle of the
// screen, wherever the window happens to be, and wholly on it: a box hanging off an edge
// would hold the keyboard while the player sees only the menu.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // settles the box's size first
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // move() places the frame; its margins are known once mapped by some window managers,
    // until then they count as nothing.
    move(QuestionBoxPosition(screen->availableGeometry(), frameGeometry().size()));
  }
};

bool Dropped(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString ShownVersion(std::string_view version) {
  // Decoding is linear and cheap even at the page cap; only the layout of a long text is not.
  const QString all = QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
  QString shown;
  int kept = 0;
  for (qsizetype i = 0; i < all.size();) {
    char32_t c = all[i].unicode();
    qsizetype width = 1;
    if (all[i].isHighSurrogate() && i + 1 < all.size() && all[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(all[i], all[i + 1]);
      width = 2;
    }
    if (!Dropped(c)) {
      if (kept == kShownVersionChars) {
        shown += QChar(0x2026);  // …
        break;
      }
      shown += QStringView(all).mid(i, width);
      ++kept;
    }
    i += width;
  }
  return shown;
}

QString UpdateQuestionText(std::string_view version) {
  return QStringLiteral("Текущая актуальная версия ") + ShownVersion(version) +
         QStringLiteral(".\rПерейти к странице загрузки новой версии?");
}

QPoint QuestionBoxPosition(const QRect& available, const QSize& frame) {
  int x = available.x() + (available.width() - frame.width()) / 2;
  int y = available.y() + (available.height() - frame.height()) / 2;
  x = std::max(available.x(), std::min(x, available.x() + available.width() - frame.width()));
  y = std::max(available.y(), std::min(y, available.y() + available.height() - frame.height()));
  return {x, y};
}

bool AskUpdateQuestion(QWidget* parent, const QString& question) {
  CentredMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Confirm"));
  box.setIcon(QMessageBox::Question);
  box.setText(question);
  box.setTextFormat(Qt::PlainText);  // the version comes off the network: never markup
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

UpdateHooks DefaultUpdateHooks() {
  UpdateHooks hooks;
  hooks.fetchPage = [] { return FetchUpdatePage(UpdatePageUrl()); };
  hooks.askUser = &AskUpdateQuestion;
  hooks.openLink = [](const QUrl& link) { QDesktopServices::openUrl(link); };
  return hooks;
}

void ProvUpdate(QWidget* parent) { ProvUpdate(parent, DefaultUpdateHooks()); }

void ProvUpdate(QWidget* parent, const UpdateHooks& hooks) {
  if (!hooks.fetchPage) return;
  const std::optional<std::string> body = hooks.fetchPage();
  if (!body) return;

  const UpdatePage page = ReadUpdatePage(*body);
  if (!page.ask) return;
  if (!hooks.askUser || !hooks.askUser(parent, UpdateQuestionText(page.version))) return;

  // Only a web address reaches the browser; a file, a path or a script scheme is dropped.
  if (!IsWebLink(page.link)) return;
  const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(page.link), QUrl::TolerantMode);
  if (!link.isValid() || (link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https"))) {
    return;
  }
  if (hooks.openLink) hooks.openLink(link);
}

}  // namespace zemblox
