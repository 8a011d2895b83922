#include "app/computer_bar.h"

#include <QPushButton>

namespace zemblox {
namespace {

QString PlayerText(const ComputerChoice& c) {
  return c.on() ? QStringLiteral("Компьютер: игрок %1").arg(c.player + 1) : QStringLiteral("Компьютер: нет");
}

QString LevelText(bot::Level level) {
  switch (level) {
    case bot::Level::Easy: return QStringLiteral("Уровень: лёгкий");
    case bot::Level::Normal: return QStringLiteral("Уровень: средний");
    case bot::Level::Hard: return QStringLiteral("Уровень: сильный");
  }
  return {};
}

}  // namespace

ComputerBar::ComputerBar(QWidget* parent, QWidget* focusTo) : QWidget(parent) {
  setObjectName(QStringLiteral("ComputerBar"));
  // A click on the bar leaves the keyboard with the panel's buttons, as a click on the panel does.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(focusTo);
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPixelSize(12);
  font.setBold(true);
  PlayerButton = new QPushButton(this);
  PlayerButton->setObjectName(QStringLiteral("ComputerPlayer"));
  PlayerButton->setGeometry(6, 0, 150, 21);
  LevelButton = new QPushButton(this);
  LevelButton->setObjectName(QStringLiteral("ComputerLevel"));
  LevelButton->setGeometry(162, 0, 136, 21);
  for (QPushButton* b : {PlayerButton, LevelButton}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(font);
  }
  PlayerButton->setToolTip(QStringLiteral("За какого игрока играет компьютер"));
  LevelButton->setToolTip(QStringLiteral("Как хорошо играет компьютер"));
  connect(PlayerButton, &QPushButton::clicked, this, [this] {
    choice_.player = choice_.player == 1 ? -1 : choice_.player + 1;  // нет, игрок 1, игрок 2, нет ...
    ShowChoice();
  });
  connect(LevelButton, &QPushButton::clicked, this, [this] {
    choice_.level = choice_.level == bot::Level::Hard ? bot::Level::Easy : bot::Level(int(choice_.level) + 1);
    ShowChoice();
  });
  ShowChoice();
  hide();
}

void ComputerBar::setVisible(bool visible) {
  // The look is given the first time the bar shows: a style sheet brings Qt's style sheet
  // machinery into memory, which a game whose setup panel stays closed does without.
  // The menu's ground and its frame's red; the lettering in the gold of the menu's lines.
  if (visible && styleSheet().isEmpty())
    setStyleSheet(QStringLiteral(
        "QPushButton { background: #000040; color: #f8c040; border: 1px solid #7f0000; border-radius: 5px; }"
        "QPushButton:hover { border-color: #e05000; }"
        "QPushButton:pressed { background: #000860; }"));
  QWidget::setVisible(visible);
}

void ComputerBar::SetChoice(const ComputerChoice& choice) {
  choice_ = choice;
  ShowChoice();
}

void ComputerBar::ShowChoice() {
  PlayerButton->setText(PlayerText(choice_));
  LevelButton->setText(LevelText(choice_.level));
}

}  // namespace zemblox
