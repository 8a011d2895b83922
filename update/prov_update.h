// The start-up update check: fetch the page, ask once, maybe open the download page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QPoint;
class QRect;
class QSize;
class QString;
class QUrl;
class QWidget;

namespace zemblox {

// The three ways the check touches the world, replaceable so it can be exercised without
// the real server, a user or a browser. An empty hook does the harmless thing: no page,
// the answer No, nothing opened.
struct UpdateHooks {
  std::function<std::optional<std::string>()> fetchPage;
  std::function<bool(QWidget* parent, const QString& question)> askUser;  // true for Yes
  std::function<void(const QUrl& link)> openLink;
};

// The real ones: the configured server, the "Confirm" box, the desktop's browser.
UpdateHooks DefaultUpdateHooks();

// The version as the question shows it: one short line whatever the page holds. Control,
// format and combining characters are dropped (a page is anybody's on a plain-HTTP path, and
// a megabyte of accents or line breaks would otherwise freeze the layout for minutes), and
// text past kShownVersionChars characters becomes an ellipsis.
inline constexpr int kShownVersionChars = 40;
QString ShownVersion(std::string_view version);

// "Текущая актуальная версия <version>.\rПерейти к странице загрузки новой версии?", with the
// version as ShownVersion gives it.
QString UpdateQuestionText(std::string_view version);

// Where a box of the given outer size goes: centred in the screen's free area, then pushed
// back inside it, so that its buttons can always be seen and clicked. A box larger than the
// area keeps its top-left corner (title and first lines) in view.
QPoint QuestionBoxPosition(const QRect& available, const QSize& frame);

// The modal "Confirm" box: question icon, Yes (default) and No (Esc), centred on the
// screen and kept inside its free area. Its own event loop keeps the main window's timers running. True for Yes.
bool AskUpdateQuestion(QWidget* parent, const QString& question);

// The whole check, as the main window runs it once at start-up. Blocks for at most the
// request's time limit, then for as long as the question is open. Silent on every failure.
void ProvUpdate(QWidget* parent);
void ProvUpdate(QWidget* parent, const UpdateHooks& hooks);

}  // namespace zemblox
