// The key capture dialog fOko and the key names it accepts.
#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "controls/key_codes.h"

class QLabel;

namespace zemblox {

// The display name of a virtual-key code, or "not" for a key that cannot be bound.
QString KeyName(uint32_t code);

struct CapturedKey {
  uint16_t code;
  QString name;
};

// Waits, modally, for one key. It has no control that could take the keyboard, so every key comes
// to the dialog itself, and it acts on releases only: holding a key changes nothing until it is
// let go. Esc cancels; a key with a name is captured; any other key brings up an error box and
// the dialog goes on waiting.
class TfOko : public QDialog {
  Q_OBJECT

 public:
  explicit TfOko(QWidget* parent = nullptr);

  // Shows the dialog modally until a key with a name is released (that key) or Esc (nothing).
  std::optional<CapturedKey> Capture();

  // The release of key; called for the keys that were pressed while the dialog had the keyboard.
  void FormKeyUp(uint16_t key);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ForgetKeys();

  KeyFilter filter_;
  std::optional<CapturedKey> captured_;
  // Keys pressed here. A release of any other key (the Enter that closed the error box, a key
  // that was already down when the dialog opened) belongs to someone else and is not a choice.
  QSet<uint16_t> pressedHere_;
};

// Created at start-up by the main window; the setup panel makes one on first use if it is missing.
extern TfOko* fOko;

}  // namespace zemblox
