#include "app/window_zoom.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/image_view.h"
#include "desktop/game_folders.h"
#include "desktop/game_settings.h"

namespace zemblox {
namespace {

constexpr const char* kBaseGeometry = "zembloxBaseGeometry";
constexpr const char* kBasePixelSize = "zembloxBasePixelSize";
constexpr const char* kBaseSize = "zembloxBaseSize";
constexpr const char* kZoomKey = "zoom";

int Scaled(int v, qreal factor) { return int(std::lround(v * factor)); }

QRect ScaledRect(const QRect& r, qreal factor) {
  // Edges, not sizes, are scaled, so that neighbours that touched still touch.
  const int left = Scaled(r.left(), factor), top = Scaled(r.top(), factor);
  return QRect(QPoint(left, top),
               QPoint(Scaled(r.right() + 1, factor) - 1, Scaled(r.bottom() + 1, factor) - 1));
}

template <typename T>
T Base(QWidget* w, const char* name, const T& now) {
  const QVariant v = w->property(name);
  if (v.isValid()) return v.value<T>();
  w->setProperty(name, QVariant::fromValue(now));
  return now;
}

void ScaleFont(QWidget* w, qreal factor) {
  if (!w->testAttribute(Qt::WA_SetFont) || w->font().pixelSize() <= 0) return;
  QFont font = w->font();
  const int size = std::max(1, Scaled(Base(w, kBasePixelSize, font.pixelSize()), factor));
  if (size == font.pixelSize()) return;
  font.setPixelSize(size);
  w->setFont(font);
}

}  // namespace

void ScaleWidgetTree(QWidget* root, qreal factor) {
  const QList<QWidget*> children = root->findChildren<QWidget*>();
  // Fonts first: widgets that size themselves to their text do so on the font change, and the
  // geometry set next is the one that stays.
  ScaleFont(root, factor);
  for (QWidget* w : children) ScaleFont(w, factor);
  for (QWidget* w : children) {
    if (w->isWindow()) continue;
    w->setGeometry(ScaledRect(Base(w, kBaseGeometry, w->geometry()), factor));
  }
  if (root->isWindow() && root->minimumSize() == root->maximumSize()) {
    const QSize base = Base(root, kBaseSize, root->size());
    root->setFixedSize(Scaled(base.width(), factor), Scaled(base.height(), factor));
  }
}

WindowZoom::WindowZoom(QWidget* window, TImage* view, QWidget* panel, QRect panelRect)
    : QObject(window), window_(window), view_(view), panel_(panel), panelRect_(panelRect) {
  window_->installEventFilter(this);
}

int WindowZoom::Largest() const {
  const QScreen* screen = window_->screen();
  if (!screen) return 1;
  const QRect available = screen->availableGeometry();
  // The window manager's frame, once it has one, needs room too.
  const QSize frame = window_->isVisible() ? window_->frameGeometry().size() - window_->size() : QSize(0, 0);
  return LargestZoom(available.width(), available.height(), frame.width(), frame.height());
}

void WindowZoom::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 1, Largest());
  if (fullScreen_) return;
  const QPoint centre = window_->geometry().center();
  window_->setFixedSize(WindowedSize());
  if (window_->isVisible()) {
    // Grows and shrinks about its middle, and stays on the screen.
    QRect frame = window_->frameGeometry();
    frame.moveCenter(centre + (window_->frameGeometry().center() - window_->geometry().center()));
    if (const QScreen* screen = window_->screen()) {
      const QRect available = screen->availableGeometry();
      frame.moveLeft(
          std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
      frame.moveTop(
          std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    }
    window_->move(frame.topLeft());
  }
  Layout();
}

void WindowZoom::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  if (on) {
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->setWindowState(window_->windowState() | Qt::WindowFullScreen);
    // Asked outright as well: without a window manager nobody else would make it so.
    if (const QScreen* screen = window_->screen()) window_->setGeometry(screen->geometry());
  } else {
    window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
    window_->setFixedSize(WindowedSize());
    if (const QScreen* screen = window_->screen()) {
      QRect r(QPoint(0, 0), window_->size());
      r.moveCenter(screen->availableGeometry().center());
      window_->move(r.topLeft());
    }
  }
  Layout();
}

void WindowZoom::SetFooter(QWidget* footer, int baseHeight) {
  footer_ = footer;
  footerBase_ = baseHeight;
  FooterChanged();
}

void WindowZoom::FooterChanged() {
  if (!fullScreen_) window_->setFixedSize(WindowedSize());
  Layout();
}

QSize WindowZoom::WindowedSize() const {
  const int footer = footer_ && !footer_->isHidden() ? footerBase_ : 0;
  return QSize(kPictureWidth * zoom_, (kPictureHeight + footer) * zoom_);
}

void WindowZoom::AddDialog(QWidget* dialog) {
  dialogs_.append(dialog);
  Layout();
}

void WindowZoom::AddOverlay(QWidget* overlay, QRect rect) {
  overlays_.append({overlay, rect});
  Layout();
}

bool WindowZoom::KeyPressed(const QKeyEvent& event, uint16_t key, ScreenState state,
                            const std::function<KeyBindings()>& bindings) {
  if (event.isAutoRepeat()) return false;
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  // The bindings are looked up only for the few keys that could mean a zoom.
  const ZoomCommand asked = ZoomCommandFor(key, ctrl, state, KeyBindings{});
  if (asked == ZoomCommand::None || ZoomCommandFor(key, ctrl, state, bindings()) == ZoomCommand::None)
    return false;
  if (asked == ZoomCommand::FullScreen) {
    SetFullScreen(!fullScreen_);
    return true;
  }
  if (fullScreen_) return false;  // full screen is already as large as it gets
  const int before = zoom_;
  SetZoom(zoom_ + (asked == ZoomCommand::In ? 1 : -1));
  if (zoom_ == before) return false;
  if (remember_) remember_(zoom_);
  return true;
}

bool WindowZoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) Layout();
  // A screen of another scale changes how many device pixels a picture pixel may take.
  if (watched == window_ && event->type() == QEvent::Show && window_->windowHandle() && !watchingScreen_) {
    watchingScreen_ = true;
    connect(window_->windowHandle(), &QWindow::screenChanged, this, [this] { Layout(); });
  }
  return QObject::eventFilter(watched, event);
}

void WindowZoom::Layout() {
  // The strip under the picture takes its share first: as many picture pixels high as the
  // window is zoomed, or in full screen as the factor the screen allows.
  int footerHeight = 0;
  if (footer_ && !footer_->isHidden()) {
    if (fullScreen_) {
      const qreal dpr = window_->devicePixelRatioF();
      const PictureFit fit = FitPicture(int(window_->width() * dpr), int(window_->height() * dpr));
      footerHeight = int(std::ceil(footerBase_ * fit.factor / dpr));
    } else {
      footerHeight = footerBase_ * zoom_;
    }
    footer_->setGeometry(0, window_->height() - footerHeight, window_->width(), footerHeight);
  }
  view_->setGeometry(0, 0, window_->width(), window_->height() - footerHeight);
  view_->Refit();  // a hidden window gets its resize events only when shown
  const qreal s = view_->pictureScale();
  const QRectF picture = view_->pictureRect();

  // The panel lies over the same part of the picture at every size; its captions inherit the
  // window's font.
  QFont font = window_->font();
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, Scaled(Base(window_, kBasePixelSize, font.pixelSize()), s)));
    window_->setFont(font);
  }
  // A widget with a style sheet of its own keeps the font it was polished with: told outright.
  if (footer_) footer_->setFont(window_->font());
  const auto place = [&](QWidget* w, const QRect& r) {
    ScaleWidgetTree(w, s);
    w->setGeometry(QRectF(picture.x() + r.x() * s, picture.y() + r.y() * s, r.width() * s, r.height() * s).toRect());
  };
  place(panel_, panelRect_);
  for (const auto& [overlay, rect] : overlays_)
    if (overlay) place(overlay, rect);

  // Windows of their own grow with the picture but never below the desktop's own size.
  const qreal u = std::max<qreal>(1.0, s);
  for (const QPointer<QWidget>& d : dialogs_)
    if (d) ScaleWidgetTree(d, u);
  QFont appFont = QApplication::font();
  if (appFontBase_ == 0 && appPixelBase_ == 0) {
    appFontBase_ = appFont.pointSizeF();
    appPixelBase_ = appFont.pixelSize();
  }
  if (appFontBase_ > 0)
    appFont.setPointSizeF(appFontBase_ * u);
  else if (appPixelBase_ > 0)
    appFont.setPixelSize(Scaled(appPixelBase_, u));
  if (appFont != QApplication::font()) QApplication::setFont(appFont);
}

std::filesystem::path SettingsFilePath() { return GameFoldersOfThisProcess().settingsFile(); }

int RememberedZoom() {
  return GameSettings::Load(SettingsFilePath()).GetInt(kZoomKey, 1, kMaxRememberedZoom).value_or(0);
}

void RememberZoom(int zoom) {
  const GameFolders folders = GameFoldersOfThisProcess();
  const std::filesystem::path file = folders.settingsFile();
  // A zoom that cannot be remembered still holds for this run.
  if (PrepareFolderOf(folders, file)) WriteSetting(file, kZoomKey, std::to_string(zoom));
}

}  // namespace zemblox
