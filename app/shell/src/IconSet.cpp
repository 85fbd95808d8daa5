#include "shell/IconSet.hpp"

namespace shell {

bool IconSet::load(int id, const QString& path) {
    QPixmap image;
    if (!image.load(path)) {
        return false;
    }
    pixmaps_.insert(id, image);
    return true;
}

QIcon IconSet::icon(int id) const {
    const auto found = pixmaps_.constFind(id);
    return found == pixmaps_.constEnd() ? QIcon() : QIcon(*found);
}

IconSet& SharedIcons() {
    static IconSet icons;
    return icons;
}

}  // namespace shell
