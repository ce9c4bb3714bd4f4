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
