#pragma once

#include <QByteArray>
#include <QString>

namespace zemblox {

// The game names its pictures and sounds without caring about letter case ("MENU", "menu",
// "Sound1" all work). This is the one place that matches a name to a file.

// The path of the file in `folder` whose name without its extension matches `name` ignoring case,
// and whose extension is `extension` in any case (any extension when empty); an empty string when
// there is none.
QString FindIgnoringCase(const QString& folder, const QString& name, const QString& extension = {});

// Every carried file lives flat under :/assets/ as <name>.<ext>. The resource path of the asset
// whose name (without extension) matches `name` ignoring case, e.g. "kubokmaska" ->
// ":/assets/kubokMaska.bmp"; an empty string when there is none.
QString assetPath(const QString& name);

// The raw bytes of that asset; empty when there is none.
QByteArray assetBytes(const QString& name);

}  // namespace zemblox
