// The size of the game on screen: the window at a whole zoom factor, or full screen, and
// everything on it (the setup panel, the capture dialog, message boxes) made as large as the
// picture, so that it stays readable and every click lands on what is drawn.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "app/zoom_rules.h"

class QKeyEvent;

namespace zemblox {

class TImage;

// Scales a widget and everything on it from the size it was built at: geometry and explicit
// fonts are remembered the first time and multiplied by factor (1 gives them back exactly).
// A top-level widget with a fixed size keeps it fixed at the new size.
void ScaleWidgetTree(QWidget* root, qreal factor);

class WindowZoom : public QObject {
 public:
  // window: the main window; view: the picture control filling it; panel: the setup panel that
  // lies over the picture at panelRect (picture pixels).
  WindowZoom(QWidget* window, TImage* view, QWidget* panel, QRect panelRect);

  int zoom() const { return zoom_; }
  bool fullScreen() const { return fullScreen_; }

  // The largest zoom the window's screen has room for.
  int Largest() const;
  // Clamped to 1 .. Largest(). In full screen the new zoom waits for the return to a window.
  void SetZoom(int zoom);
  void SetFullScreen(bool on);

  // A strip under the picture, baseHeight picture pixels high while it is shown; the window
  // grows by it. FooterChanged after showing or hiding it.
  void SetFooter(QWidget* footer, int baseHeight);
  void FooterChanged();

  // Dialogs made later (the capture dialog) are scaled with the rest.
  void AddDialog(QWidget* dialog);
  // Another widget that lies over the picture at rect (picture pixels), like the panel.
  void AddOverlay(QWidget* overlay, QRect rect);

  // A key press in the given state: true when it changed the zoom or full screen. bindings
  // gives the bindings a press would take from a player.
  bool KeyPressed(const QKeyEvent& event, uint16_t key, ScreenState state,
                  const std::function<KeyBindings()>& bindings);

  // Told each zoom the player picks with the keys, to remember it.
  void SetRememberZoom(std::function<void(int)> remember) { remember_ = std::move(remember); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  QSize WindowedSize() const;

  QWidget* window_;
  TImage* view_;
  QWidget* panel_;
  QRect panelRect_;
  QWidget* footer_ = nullptr;
  int footerBase_ = 0;
  QList<QPointer<QWidget>> dialogs_;
  QList<QPair<QPointer<QWidget>, QRect>> overlays_;
  int zoom_ = 1;
  bool fullScreen_ = false;
  bool watchingScreen_ = false;
  qreal appFontBase_ = 0;
  int appPixelBase_ = 0;
  std::function<void(int)> remember_;
};

// The game's settings file and its zoom line.
std::filesystem::path SettingsFilePath();
int RememberedZoom();  // 0 when none
void RememberZoom(int zoom);

}  // namespace zemblox
