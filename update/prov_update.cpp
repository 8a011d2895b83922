#include "update/prov_update.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "update/update_page.h"
#include "update/update_request.h"

namespace zemblox {

namespace {

// QMessageBox centres itself over its parent; the question belongs in the middle of the
// screen, wherever the window happens to be.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // settles the box's size first
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // move() places the frame, so centre the frame (its margins are known once mapped
    // by some window managers; until then they count as nothing).
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  }
};

}  // namespace

QString UpdateQuestionText(const std::string& version) {
  return QStringLiteral("Текущая актуальная версия ") +
         QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())) +
         QStringLiteral(".\rПерейти к странице загрузки новой версии?");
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
