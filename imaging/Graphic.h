#pragma once
// The picture model: a Graphic is one picture of some file format that can be
// loaded, drawn, saved and assigned; the PictureRegistry picks the Graphic
// class of a file by its extension. Every picture leaves a Graphic as a QImage
// (Format_RGB32, or Format_ARGB32 where a format keeps alpha).
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;
class QPainter;

namespace mq {

// The conversion error of a refused assignment: "Cannot assign a X to a Y".
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
};

class Graphic {
 public:
  virtual ~Graphic();

  // The class name that error messages show ("TTarga", "TJPEGImage", ...).
  virtual QString ClassName() const = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;

  // The picture as one bitmap (null for an empty picture).
  virtual QImage ToImage() const = 0;

  // Stretches the whole picture into the rectangle.
  virtual void Draw(QPainter& painter, const QRect& dest) const;
  // Draws the picture at (x, y) onto a bitmap.
  void DrawOnto(QImage& target, int x = 0, int y = 0) const;

  // Decodes a whole file held in memory. False with a reason on failure; the
  // picture keeps what it held then.
  virtual bool LoadFromData(const QByteArray& data, QString* error) = 0;
  // Reads the rest of the device and decodes it.
  bool LoadFromStream(QIODevice& stream, QString* error);
  virtual bool LoadFromFile(const QString& file, QString* error);

  // Encodes the picture as a file of its format.
  virtual bool SaveToData(QByteArray& out, QString* error) const = 0;
  bool SaveToStream(QIODevice& stream, QString* error) const;
  // Writes through a temporary file and a rename: a failure keeps the old file.
  virtual bool SaveToFile(const QString& file, QString* error) const;

  // Takes over the picture of another graphic. Throws EConvertError with
  // "Cannot assign a <source class> to a <this class>" when the source is refused.
  virtual void Assign(const Graphic& source);

 protected:
  [[noreturn]] void RefuseAssign(const Graphic& source) const;
};

using GraphicFactory = std::function<std::unique_ptr<Graphic>()>;

// Lower-case extension (without its dot) -> description and Graphic class.
// Registering an extension again replaces the earlier entry.
class PictureRegistry {
 public:
  // The one registry of the program. It starts with the platform's own
  // classes: bmp, ico, wmf, emf, jpg, jpeg, gif, dib and png, and "WBMP"
  // ("WBmp image"), which the WBMP class registers for itself. That set
  // and the forms' sets are made in uPictureConvert.cpp, beside the codecs.
  static PictureRegistry& Instance();

  void Register(const QString& extension, const QString& description, GraphicFactory factory);
  void Unregister(const QString& extension);
  bool IsRegistered(const QString& extension) const;
  QString Description(const QString& extension) const;
  QStringList Extensions() const;  // lower case, sorted

  // A new, empty graphic for a file name's extension (any case), or null.
  std::unique_ptr<Graphic> Create(const QString& fileName) const;

  // Loads a file with the class registered for its extension. Unknown
  // extension: "Unknown picture file extension (.xyz)".
  std::unique_ptr<Graphic> Load(const QString& fileName, QString* error) const;

  // Back to the platform's own set (for tests).
  void Reset();

  struct Entry {
    QString description;
    GraphicFactory factory;
  };

 private:
  PictureRegistry();
  std::vector<std::pair<QString, Entry>> entries_;
};

// Loads a picture through the registry; a null image and a reason on failure.
QImage LoadPicture(const QString& file, QString* error = nullptr);

}  // namespace mq
