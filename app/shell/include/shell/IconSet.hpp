// The program's shared icon set: images loaded from the Skin folder once, looked up by id
// by every form.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace shell {

class IconSet {
  public:
    // Loads the image file under the id; false (and nothing stored) when it cannot be read.
    bool load(int id, const QString& path);
    bool contains(int id) const { return pixmaps_.contains(id); }
    // A null pixmap or icon when the id was never loaded.
    QPixmap pixmap(int id) const { return pixmaps_.value(id); }
    QIcon icon(int id) const;
    void clear() { pixmaps_.clear(); }

  private:
    QHash<int, QPixmap> pixmaps_;
};

IconSet& SharedIcons();

}  // namespace shell
