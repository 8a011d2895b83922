// The start-up update check: fetch the page, ask once, maybe open the download page.
#pragma once

#include <functional>
#include <optional>
#include <string>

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

// "Текущая актуальная версия <version>.\rПерейти к странице загрузки новой версии?"
QString UpdateQuestionText(const std::string& version);

// The modal "Confirm" box: question icon, Yes (default) and No (Esc), centred on the
// screen. Its own event loop keeps the main window's timers running. True for Yes.
bool AskUpdateQuestion(QWidget* parent, const QString& question);

// The whole check, as the main window runs it once at start-up. Blocks for at most the
// request's time limit, then for as long as the question is open. Silent on every failure.
void ProvUpdate(QWidget* parent);
void ProvUpdate(QWidget* parent, const UpdateHooks& hooks);

}  // namespace zemblox
