// A small window for the tests that run under a real X server: it prints, one line each, what
// reaches it, so that the test can press real keys with xdotool and read the outcome.
//
//   key_probe keys           raw key events and what the release filter makes of them:
//                              raw press|release scan=S key=K ts=T auto=A
//                              gap us=N        (a release cancelled by its repeat's press N µs later)
//                              down vk=V repeat=R / up vk=V
//   key_probe panel <file>   the setup panel over a stand-in main window, with the capture
//                            dialog; Готово writes the bindings to <file>:
//                              oko open / oko closed, box open "<text>" / box closed,
//                              caption N <text> code C, saved / error <text>, back
// Both print "ready wid=W" once the window has the keyboard, and for the panel the screen
// positions of its buttons: "at NAME X Y".
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <cstdio>

#include "controls/oko.h"
#include "controls/setup_panel.h"

using namespace zemblox;

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class ProbeWindow : public QWidget {
 public:
  explicit ProbeWindow(bool filterKeys) : filterKeys_(filterKeys) {
    setWindowTitle(QStringLiteral("zemblox-key-probe"));
    setFixedSize(304, 364);
    setFocusPolicy(Qt::StrongFocus);
    connect(&filter_, &KeyFilter::keyDown, [](uint16_t vk, bool repeat) {
      Say(QStringLiteral("down vk=%1 repeat=%2").arg(vk).arg(repeat ? 1 : 0));
    });
    connect(&filter_, &KeyFilter::keyUp, [](uint16_t vk) { Say(QStringLiteral("up vk=%1").arg(vk)); });
  }
  std::function<void()> onReady;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    Raw("press", *e);
    if (e->nativeScanCode() == lastReleaseScan_ && e->timestamp() == lastReleaseTime_)
      Say(QStringLiteral("gap us=%1").arg(sinceRelease_.nsecsElapsed() / 1000));
    if (filterKeys_) filter_.press(*e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    Raw("release", *e);
    lastReleaseScan_ = e->nativeScanCode();
    lastReleaseTime_ = e->timestamp();
    sinceRelease_.start();
    if (filterKeys_) filter_.release(*e);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !announced_) {
      announced_ = true;
      if (onReady) onReady();
      Say(QStringLiteral("ready wid=%1").arg(winId()));
    }
    QWidget::changeEvent(e);
  }

 private:
  static void Raw(const char* what, const QKeyEvent& e) {
    Say(QStringLiteral("raw %1 scan=%2 key=%3 ts=%4 auto=%5")
            .arg(QLatin1String(what))
            .arg(e.nativeScanCode())
            .arg(e.key(), 0, 16)
            .arg(e.timestamp())
            .arg(e.isAutoRepeat() ? 1 : 0));
  }

  bool filterKeys_;
  bool announced_ = false;
  KeyFilter filter_;
  quint32 lastReleaseScan_ = 0;
  quint64 lastReleaseTime_ = 0;
  QElapsedTimer sinceRelease_;
};

// Reports the capture dialog and message boxes coming and going.
class DialogWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
    const bool shown = e->type() == QEvent::Show;
    if (o == fOko) Say(shown ? QStringLiteral("oko open") : QStringLiteral("oko closed"));
    if (auto* box = qobject_cast<QMessageBox*>(o); box && o->isWidgetType())
      Say(shown ? QStringLiteral("box open \"%1\"").arg(box->text().replace('\r', QLatin1String("\\r")))
                : QStringLiteral("box closed"));
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("keys")) {
    ProbeWindow window(true);
    window.show();
    window.activateWindow();
    return app.exec();
  }
  if (mode == QLatin1String("panel") && argc > 2) {
    const QString file = QString::fromLocal8Bit(argv[2]);
    KeyBindings keys{};
    ProbeWindow window(false);
    auto* panel = new SetupPanel(keys, &window);
    fOko = new TfOko(&window);
    DialogWatcher watcher;
    app.installEventFilter(&watcher);
    for (int n = 1; n <= 10; ++n) {
      QPushButton* b = panel->SpeedButton(n);
      QObject::connect(b, &QPushButton::clicked, [=, &keys] {
        // Runs after the panel's own handler, which has finished the capture by now.
        Say(QStringLiteral("caption %1 %2 code %3").arg(n).arg(b->text()).arg(BindingCode(keys, n - 1)));
      });
    }
    // What the main window's handlers do with the two buttons, as far as the panel goes.
    QObject::connect(panel->Button1, &QPushButton::clicked, [=] {
      panel->hide();
      try {
        panel->WriteMini(file);
        Say(QStringLiteral("saved"));
      } catch (const BindingsWriteError& e) {
        Say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
      }
    });
    QObject::connect(panel->Button2, &QPushButton::clicked, [=] {
      panel->hide();
      Say(QStringLiteral("back"));
    });
    window.onReady = [=] {
      for (QWidget* w : {static_cast<QWidget*>(panel->SpeedButton(1)), static_cast<QWidget*>(panel->Button1)}) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        Say(QStringLiteral("at %1 %2 %3").arg(w->objectName()).arg(p.x()).arg(p.y()));
      }
    };
    panel->ReadMini(file);
    panel->show();
    window.show();
    window.activateWindow();
    return app.exec();
  }
  return 2;
}
