// The computer's line over the setup panel: who the computer plays in the matches started from
// the menu ("Компьютер: нет / игрок 1 / игрок 2") and how well ("Уровень: лёгкий / средний /
// сильный"). Two buttons in the colours of the menu, on the bare ground between the title picture
// and the panel, shown only with the panel; each click takes the next value. Like the key
// buttons they are for the mouse and never take the keyboard from the panel's buttons.
#pragma once

#include <QWidget>

#include "game/computer_choice.h"

class QPushButton;

namespace zemblox {

class ComputerBar : public QWidget {
  Q_OBJECT

 public:
  // Where the bar lies on the picture, in picture pixels: under the title, over the panel.
  static constexpr QRect kPictureRect{0, 93, 304, 21};

  // focusTo: the widget that keeps the keyboard when the bar is clicked.
  ComputerBar(QWidget* parent, QWidget* focusTo);

  void setVisible(bool visible) override;

  const ComputerChoice& choice() const { return choice_; }
  void SetChoice(const ComputerChoice& choice);

  QPushButton* PlayerButton = nullptr;
  QPushButton* LevelButton = nullptr;

 private:
  void ShowChoice();

  ComputerChoice choice_;
};

}  // namespace zemblox
