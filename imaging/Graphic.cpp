/*
 * Supplies the behaviour every Graphic shares. Drawing, streams and files all pass through a
 * subclass's ToImage, LoadFromData and SaveToData, so a subclass need only decode and encode
 * bytes. The registry keeps lower-cased extensions in registration order and turns a file name
 * into a fresh Graphic. LoadPicture chains registry lookup, decoding and conversion to one of two
 * 32-bit formats.
 */
#include "imaging/Graphic.h"

#include "imaging/BigBuffer.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"

#include <QFile>
#include <QIODevice>
#include <QPainter>

#include <algorithm>

namespace mq {

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

Graphic::~Graphic() = default;

void Graphic::Draw(QPainter& painter, const QRect& dest) const {
  // The whole picture is rebuilt by ToImage on every call.
  const QImage img = ToImage();
  if (!img.isNull()) painter.drawImage(dest, img);
}

void Graphic::DrawOnto(QImage& target, int x, int y) const {
  if (target.isNull() || Empty()) return;
  QPainter p(&target);
  // The destination is the picture's own size, so nothing is stretched.
  Draw(p, QRect(x, y, Width(), Height()));
}

bool Graphic::LoadFromStream(QIODevice& stream, QString* error) {
  // Reads from the current position to the end.
  const QByteArray data = stream.readAll();
  return LoadFromData(data, error);
}

bool Graphic::LoadFromFile(const QString& file, QString* error) {
  FileBytes bytes;
  // The bytes are freed when this returns, so LoadFromData must not keep the view beyond the call.
  if (!bytes.Read(file, error)) return false;
  return LoadFromData(bytes.View(), error);
}

bool Graphic::SaveToStream(QIODevice& stream, QString* error) const {
  QByteArray data;
  if (!SaveToData(data, error)) return false;
  // A short write counts as failure, even though part of the data may already be on the device.
  if (stream.write(data) != data.size()) {
    if (error) *error = QStringLiteral("Stream write error");
    return false;
  }
  return true;
}

bool Graphic::SaveToFile(const QString& file, QString* error) const {
  QByteArray data;
  if (!SaveToData(data, error)) return false;
  return WriteFileAtomic(file, data, error);
}

// The base class accepts no source; a subclass that takes one overrides this.
void Graphic::Assign(const Graphic& source) { RefuseAssign(source); }

void Graphic::RefuseAssign(const Graphic& source) const {
  // The source class comes first, then this class: "Cannot assign a TTarga to a TJPEGImage".
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source.ClassName(), ClassName()));
}

// ---------------------------------------------------------------- registry

PictureRegistry::PictureRegistry() { Reset(); }

void PictureRegistry::Register(const QString& extension, const QString& description, GraphicFactory factory) {
  // Keys are lower case, so lookups match any case.
  const QString key = LowerAscii(extension);
  // The earlier entry is removed, so the new one goes to the end of the order.
  Unregister(key);
  entries_.emplace_back(key, Entry{description, std::move(factory)});
}

void PictureRegistry::Unregister(const QString& extension) {
  const QString key = LowerAscii(extension);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; }),
                 entries_.end());
}

bool PictureRegistry::IsRegistered(const QString& extension) const {
  const QString key = LowerAscii(extension);
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
}

QString PictureRegistry::Description(const QString& extension) const {
  const QString key = LowerAscii(extension);
  for (const auto& e : entries_)
    if (e.first == key) return e.second.description;
  return QString();
}

QStringList PictureRegistry::Extensions() const {
  QStringList r;
  for (const auto& e : entries_) r << e.first;
  // The result is a sorted copy; the entries keep their registration order.
  r.sort();
  return r;
}

std::unique_ptr<Graphic> PictureRegistry::Create(const QString& fileName) const {
  // The extension includes its dot, which mid(1) drops: "Photo.JPG" gives "jpg".
  const QString ext = LowerAscii(ExtractFileExt(fileName)).mid(1);
  for (const auto& e : entries_)
    if (e.first == ext && e.second.factory) return e.second.factory();
  return nullptr;
}

std::unique_ptr<Graphic> PictureRegistry::Load(const QString& fileName, QString* error) const {
  std::unique_ptr<Graphic> g = Create(fileName);
  if (!g) {
    if (error) *error = QStringLiteral("Unknown picture file extension (%1)").arg(ExtractFileExt(fileName));
    return nullptr;
  }
  // A failed decode drops the new graphic and leaves the reason in error.
  if (!g->LoadFromFile(fileName, error)) return nullptr;
  return g;
}

QImage LoadPicture(const QString& file, QString* error) {
  std::unique_ptr<Graphic> g = PictureRegistry::Instance().Load(file, error);
  if (!g) return QImage();
  QImage img = g->ToImage();
  if (img.isNull()) {
    if (error) *error = QStringLiteral("The picture \"%1\" is empty").arg(BareName(file));
    return img;
  }
  // Other formats, such as indexed or 24-bit ones, become ARGB32 when they carry alpha and RGB32
  // otherwise.
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  return img;
}

}  // namespace mq
