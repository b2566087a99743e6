// Writes the window's icon as the PNG files of a desktop icon theme:
//   tarvik_make_icons FOLDER SIZE...  makes FOLDER/<SIZE>x<SIZE>/apps/tarvik.png for each SIZE.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "window/qt/pictures.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tarvik_make_icons FOLDER SIZE...\n", stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
    if (!number || size <= 0) {
      std::fprintf(stderr, "tarvik_make_icons: not a size: %s\n", argv[i]);
      return 2;
    }
    const QString apps = folder + QString("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(apps) || !tarvik::window::IconImage(size).save(apps + "/tarvik.png")) {
      std::fprintf(stderr, "tarvik_make_icons: cannot write %s/tarvik.png\n",
                   apps.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
