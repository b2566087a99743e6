// Writes the window's icon and pictures, drawn by the window's own picture code:
//   tarvik_make_icons FOLDER SIZE...  makes FOLDER/<SIZE>x<SIZE>/apps/tarvik.png for each SIZE,
//                                     the PNG files of a desktop icon theme;
//   tarvik_make_icons --windows FOLDER  makes FOLDER/tarvik.ico (16, 32, 48 and 256 pixels),
//                                     FOLDER/title_picture.bmp and FOLDER/browse.bmp, the resources
//                                     of the Windows window.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <initializer_list>

#include "window/layout.h"
#include "window/qt/pictures.h"

namespace {

void AppendLittleEndian(QByteArray& bytes, unsigned value, int size) {
  for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An icon file whose images are PNG files, one for each size.
QByteArray IconFile(std::initializer_list<int> sizes) {
  constexpr int kHeaderSize = 6;
  constexpr int kEntrySize = 16;
  QByteArray header;
  AppendLittleEndian(header, 0, 2);  // reserved
  AppendLittleEndian(header, 1, 2);  // an icon
  AppendLittleEndian(header, static_cast<unsigned>(sizes.size()), 2);
  QByteArray images;
  unsigned offset = kHeaderSize + kEntrySize * static_cast<unsigned>(sizes.size());
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tarvik::window::IconImage(size).save(&buffer, "PNG");
    AppendLittleEndian(header, size >= 256 ? 0 : static_cast<unsigned>(size), 1);  // width
    AppendLittleEndian(header, size >= 256 ? 0 : static_cast<unsigned>(size), 1);  // height
    AppendLittleEndian(header, 0, 1);                                              // no palette
    AppendLittleEndian(header, 0, 1);                                              // reserved
    AppendLittleEndian(header, 1, 2);                                              // planes
    AppendLittleEndian(header, 32, 2);                                             // bits per pixel
    AppendLittleEndian(header, static_cast<unsigned>(png.size()), 4);
    AppendLittleEndian(header, offset, 4);
    offset += static_cast<unsigned>(png.size());
    images += png;
  }
  return header + images;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int WriteWindowsPictures(const QString& folder) {
  using namespace tarvik::window;
  bool written = QDir().mkpath(folder) &&
                 WriteFile(folder + "/tarvik.ico", IconFile({16, 32, 48, 256})) &&
                 TitlePicture().save(folder + "/title_picture.bmp", "BMP") &&
                 BrowsePicture(QColor::fromRgb(kLightBlue)).save(folder + "/browse.bmp", "BMP");
  if (written) return 0;
  std::fprintf(stderr, "tarvik_make_icons: cannot write the pictures into %s\n",
               folder.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QString(argv[1]) == "--windows") {
    return WriteWindowsPictures(QString::fromLocal8Bit(argv[2]));
  }
  if (argc < 3) {
    std::fputs("usage: tarvik_make_icons FOLDER SIZE... | tarvik_make_icons --windows FOLDER\n",
               stderr);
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
