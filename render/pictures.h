// Where the pictures come from: looked up by name without regard to letter case, decoded and
// converted to the screen's 32-bit format once.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace zemblox {

// Gives the picture of a name ("MENU", "bomber1", ...), converted to RGB32, or an empty
// picture when there is none or it cannot be decoded.
using PictureSource = std::function<QImage(const QString& name)>;

// The pictures of one folder (":/assets" for the ones built into the game), as <name>.bmp, the
// name in any letter case.
class PictureFolder {
 public:
  explicit PictureFolder(const QString& folder);

  QImage Load(const QString& name) const;

 private:
  QString folder_;
};

// The source the game uses: the pictures built into the executable.
PictureSource BuiltInPictures();

// Reads a picture file as the given format ("bmp", "png") and nothing else: left to guess, Qt's
// reader would load every image format plugin of the system (JPEG, GIF, ...) to ask it first,
// and they would stay in memory for the whole run. An empty picture when it cannot be read.
QImage ReadImageAs(const QString& path, const char* format);

// Converts a decoded picture to the screen format; palette pictures become true colour here.
QImage ToScreenFormat(const QImage& picture);

}  // namespace zemblox
