#include "oko.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace zemblox {

int32_t capturedKey = 0;
QString capturedKeyName;
TfOko* fOko = nullptr;

QString KeyName(uint32_t code) {
  if (code >= '0' && code <= '9') return QString(QChar(static_cast<char16_t>(code)));
  if (code >= 'A' && code <= 'Z') return QString(QChar(static_cast<char16_t>(code)));
  if (code >= 96 && code <= 105) return QStringLiteral("Num ") + QChar(static_cast<char16_t>(u'0' + (code - 96)));
  if (code >= 112 && code <= 121) return QStringLiteral("F") + QString::number(code - 111);
  switch (code) {
    case 8: return QStringLiteral("BackSpace");
    case 9: return QStringLiteral("Tab");
    case 13: return QStringLiteral("Enter");
    case 16: return QStringLiteral("Shift");
    case 17: return QStringLiteral("Ctrl");
    case 19: return QStringLiteral("Pause");
    case 20: return QStringLiteral("CapsLock");
    case 27: return QStringLiteral("Esc");
    case 32: return QStringLiteral("Space");
    case 33: return QStringLiteral("PageUp");
    case 34: return QStringLiteral("PageDown");
    case 35: return QStringLiteral("End");
    case 36: return QStringLiteral("Home");
    case 37: return QStringLiteral("Left");
    case 38: return QStringLiteral("Up");
    case 39: return QStringLiteral("Right");
    case 40: return QStringLiteral("Down");
    case 44: return QStringLiteral("PrintScreen");
    case 45: return QStringLiteral("Insert");
    case 46: return QStringLiteral("Delete");
    case 106: return QStringLiteral("*");
    case 107: return QStringLiteral("+");
    case 109: return QStringLiteral("-");
    case 110: return QStringLiteral("Num .");
    case 111: return QStringLiteral("/");
    case 144: return QStringLiteral("NumLock");
    case 145: return QStringLiteral("ScrollLock");
    case 186: return QStringLiteral(";");
    case 187: return QStringLiteral("=");
    case 188: return QStringLiteral(",");
    case 189: return QStringLiteral("-");
    case 190: return QStringLiteral(".");
    case 191: return QStringLiteral("/");
    case 192: return QStringLiteral("`");
    case 219: return QStringLiteral("[");
    case 220: return QStringLiteral("\\");
    case 221: return QStringLiteral("]");
    case 222: return QStringLiteral("'");
    default: return QStringLiteral("not");
  }
}

namespace {

QFont DialogFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// The labels keep their places and sizes, but where MS Sans Serif is missing its stand-in is
// wider: rather than cut the words off, the letters get smaller until the line fits.
void FitText(QLabel* label) {
  QFont font = label->font();
  while (font.pixelSize() > 9 &&
         QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
    font.setPixelSize(font.pixelSize() - 1);
  label->setFont(font);
}

}  // namespace

TfOko::TfOko(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("fOko"));
  setWindowTitle(QStringLiteral("Выбор клавиши"));
  setFixedSize(265, 60);
  setFont(DialogFont(11, false));
  setFocusPolicy(Qt::StrongFocus);

  Label1 = new QLabel(QStringLiteral("Нажмите нужную клавишу"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(24, 8, 221, 20);
  Label1->setFont(DialogFont(16, true));
  Label2 = new QLabel(QStringLiteral("или Escape для отмены"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(32, 32, 204, 20);
  Label2->setFont(DialogFont(16, true));
  // The lines are fitted to their font when the dialog is shown, not while the game starts.

  connect(&filter_, &KeyFilter::keyDown, this, [this](uint16_t vk, bool) {
    pressedHere_.insert(vk);
  });
  connect(&filter_, &KeyFilter::keyUp, this, [this](uint16_t vk) {
    if (pressedHere_.remove(vk)) FormKeyUp(vk);
  });
}

void TfOko::FormKeyUp(uint16_t key) {
  if (key == 27) {
    reject();
    return;
  }
  const QString name = KeyName(key);
  if (name != QLatin1String("not")) {
    capturedKey = key;
    capturedKeyName = name;
    accept();
    return;
  }
  // No parent: the box is centred on the screen, not over the dialog.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                  QStringLiteral("Клавиша не поддерживается!\rВыберите другую!"), QMessageBox::Ok);
  box.exec();
  ForgetKeys();
}

void TfOko::keyPressEvent(QKeyEvent* event) {
  // Not QDialog's handler: it would cancel on the press of Esc, and the dialog waits for releases.
  filter_.press(*event);
  event->accept();
}

void TfOko::keyReleaseEvent(QKeyEvent* event) {
  filter_.release(*event);
  event->accept();
}

void TfOko::showEvent(QShowEvent* event) {
  FitText(Label1);
  FitText(Label2);
  ForgetKeys();
  QDialog::showEvent(event);
}

void TfOko::ForgetKeys() {
  filter_.reset();
  pressedHere_.clear();
}

}  // namespace zemblox
