// Panel1, the control setup panel: ten key buttons for both players' bindings, "Готово" and
// "Назад". It lies over the middle of the menu picture and is hidden except while the players
// set up their keys.
#pragma once

#include <QFrame>
#include <array>

#include "controls/bindings_file.h"

class QLabel;
class QPushButton;

namespace zemblox {

class SetupPanel : public QFrame {
  Q_OBJECT

 public:
  // keys: the bindings the game plays with; a capture writes into them directly.
  SetupPanel(KeyBindings& keys, QWidget* parent);

  // The ten key-button captions, where the names of the bindings live.
  KeyCaptions Captions() const;
  void SetCaptions(const KeyCaptions& captions);

  // The pad that steers each player, by name; an empty name shows "—". The swap button is of use
  // only while some pad is there.
  void SetPadNames(const QString& player1, const QString& player2);

  // The bindings file into the game's keys and the buttons' captions, and back.
  void ReadMini(const QString& path);
  void WriteMini(const QString& path) const;  // throws BindingsWriteError

  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label16 = nullptr;
  // SpeedButtons[n - 1] is SpeedButtonn.
  std::array<QPushButton*, 10> SpeedButtons{};
  QPushButton* SpeedButton(int n) const { return SpeedButtons[static_cast<size_t>(n - 1)]; }
  QPushButton* Button1 = nullptr;  // "Готово": the main window connects its clicked to Button1Click
  QPushButton* Button2 = nullptr;  // "Назад": to Button2Click
  // Each player's pad, under their key column, and the button that trades the two pads.
  QLabel* PadName1 = nullptr;
  QLabel* PadName2 = nullptr;
  QPushButton* SwapPads = nullptr;

 protected:
  // The two buttons are the only stops for Tab and the cursor keys.
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Keys that reach the panel stop here: the main window's handlers never see them.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Rebinding one key through the capture dialog fOko; key button n is row n - 1.
  void SpeedButtonClick(int row);
  void FitHeadings();
  void FitPadNames();

  KeyBindings& keys_;
  std::array<QString, 2> padNames_;  // as given; the labels show them fitted to their columns
};

}  // namespace zemblox
