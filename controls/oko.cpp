/*
 * A modal dialog that waits for one key to go up, names it with KeyName and hands back its code
 * and name from Capture. Key events pass through a KeyFilter, and pressedHere_ records each code
 * pressed while the dialog listens; only the release of such a code reaches FormKeyUp, so a key
 * already held when the dialog opens does not count. FormKeyUp cancels on Esc, accepts a named
 * key, and otherwise shows an error and starts listening afresh.
 */
#include "controls/oko.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>

#include "game/virtual_keys.h"

namespace zemblox {

TfOko* fOko = nullptr;

// Ranges come first: 96..105 give Num 0..Num 9 and 112..121 give F1..F10, so 115 gives F4. A code
// with no name returns "not", which FormKeyUp treats as unsupported.
QString KeyName(uint32_t code) {
  if (code >= '0' && code <= '9') return QString(QChar(static_cast<char16_t>(code)));
  if (code >= 'A' && code <= 'Z') return QString(QChar(static_cast<char16_t>(code)));
  if (code >= 96 && code <= 105) return QStringLiteral("Num ") + QChar(static_cast<char16_t>(u'0' + (code - 96)));
  if (code >= 112 && code <= 121) return QStringLiteral("F") + QString::number(code - 111);
  switch (code) {
    case VK_BACK: return QStringLiteral("BackSpace");
    case VK_TAB: return QStringLiteral("Tab");
    case VK_RETURN: return QStringLiteral("Enter");
    case VK_SHIFT: return QStringLiteral("Shift");
    case VK_CONTROL: return QStringLiteral("Ctrl");
    case VK_PAUSE: return QStringLiteral("Pause");
    case VK_CAPITAL: return QStringLiteral("CapsLock");
    case VK_ESCAPE: return QStringLiteral("Esc");
    case VK_SPACE: return QStringLiteral("Space");
    case VK_PRIOR: return QStringLiteral("PageUp");
    case VK_NEXT: return QStringLiteral("PageDown");
    case VK_END: return QStringLiteral("End");
    case VK_HOME: return QStringLiteral("Home");
    case VK_LEFT: return QStringLiteral("Left");
    case VK_UP: return QStringLiteral("Up");
    case VK_RIGHT: return QStringLiteral("Right");
    case VK_DOWN: return QStringLiteral("Down");
    case VK_SNAPSHOT: return QStringLiteral("PrintScreen");
    case VK_INSERT: return QStringLiteral("Insert");
    case VK_DELETE: return QStringLiteral("Delete");
    case VK_MULTIPLY: return QStringLiteral("*");
    case VK_ADD: return QStringLiteral("+");
    case VK_SUBTRACT: return QStringLiteral("-");
    case VK_DECIMAL: return QStringLiteral("Num .");
    case VK_DIVIDE: return QStringLiteral("/");
    case VK_NUMLOCK: return QStringLiteral("NumLock");
    case VK_SCROLL: return QStringLiteral("ScrollLock");
    case VK_OEM_1: return QStringLiteral(";");
    case VK_OEM_PLUS: return QStringLiteral("=");
    case VK_OEM_COMMA: return QStringLiteral(",");
    case VK_OEM_MINUS: return QStringLiteral("-");
    case VK_OEM_PERIOD: return QStringLiteral(".");
    case VK_OEM_2: return QStringLiteral("/");
    case VK_OEM_3: return QStringLiteral("`");
    case VK_OEM_4: return QStringLiteral("[");
    case VK_OEM_5: return QStringLiteral("\\");
    case VK_OEM_6: return QStringLiteral("]");
    case VK_OEM_7: return QStringLiteral("'");
    default: return QStringLiteral("not");
  }
}

namespace {

// The size is set in pixels, which FitText relies on: for a font sized in points pixelSize() is -1
// and the loop there would not run.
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
  // Shrinks one pixel at a time down to 9; a line still too long at 9 stays at that size.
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
    // remove is true only for a code pressed since the last ForgetKeys.
    if (pressedHere_.remove(vk)) FormKeyUp(vk);
  });
}

std::optional<CapturedKey> TfOko::Capture() {
  // Cleared first so a cancelled capture returns no key rather than the previous one; exec blocks
  // until FormKeyUp accepts or rejects.
  captured_.reset();
  exec();
  return captured_;
}

void TfOko::FormKeyUp(uint16_t key) {
  if (key == VK_ESCAPE) {
    reject();
    return;
  }
  const QString name = KeyName(key);
  if (name != QLatin1String("not")) {
    captured_ = CapturedKey{key, name};
    accept();
    return;
  }
  // No parent: the box is centred on the screen, not over the dialog.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                  QStringLiteral("Клавиша не поддерживается!\rВыберите другую!"), QMessageBox::Ok);
  box.exec();
  // Keys used to dismiss the box went to the box, so their releases must not count here; the
  // player has to press and release a new key.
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
  // Keys held from before the dialog opened or left over from an earlier capture are forgotten, so
  // only a press made now can end it.
  ForgetKeys();
  QDialog::showEvent(event);
}

void TfOko::ForgetKeys() {
  filter_.reset();
  pressedHere_.clear();
}

}  // namespace zemblox
