#pragma once
// Large buffers for pictures and whole files. Above a few megabytes the
// memory is asked for in huge pages where the system offers them, which
// makes first use of a big bitmap many times cheaper. Internal to mq_imaging.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>

namespace mq {

// A bitmap whose pixel memory is uninitialised; null when out of memory.
QImage NewBitmap(int width, int height, QImage::Format format);

// Pictures up to this many pixels (256 x 256) are made whatever their file
// holds (rows the data does not reach stay black); a larger one only when its
// data can fill it, so a short file cannot make a reader take more memory
// than its data accounts for.
constexpr qint64 kAlwaysMadePixels = qint64(1) << 16;
// False, with "The <format> header declares W x H pixels, more than its data
// can fill", when width x height is above kAlwaysMadePixels and above
// `fillable`, the pixels the file's data fills at the format's best compression.
bool DataCanFill(const char* format, qint64 width, qint64 height, qint64 fillable, QString* error);

// The whole content of a file, read into one buffer that lives as long as
// the object; View() is a QByteArray over it without a copy.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  bool Read(const QString& path, QString* error);
  QByteArray View() const;

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace mq
