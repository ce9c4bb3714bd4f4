#include "imagetools/thumbs/ThumbExport.h"

#include "imagetools/effects/EffectsPack.h"
#include "imaging/GifWriter.h"
#include "imaging/Graphic.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/uPictureConvert.h"
#include "platform/Paths.h"
#include "shell/SlideRow.h"

#include <QDir>
#include <QPainter>
#include <QPen>

#include <exception>
#include <stdexcept>

namespace mq {

const QStringList& ThumbStyleCaptions() {
  static const QStringList captions = {
      "Add Drop Highlight", "Buttonise (Soft)", "Buttonise (Hard)", "Frame", "Trace", "Mandleframe", "Invert",
      "Oval Buttonise (Rimmed)", "Oval Buttonise (Round)", "Oval Buttonise (Double Round)", "Plain (No Effect)"};
  return captions;
}

const QStringList& ThumbOutputCaptions() {
  static const QStringList captions = {"JPG Files", "PNG Files", "GIF Files", "BMP Files"};
  return captions;
}

bool IsThumbPicture(const QString& path) {
  const QString ext = UpperAscii(ExtractFileExt(path));
  return !ext.isEmpty() && QStringLiteral(".BMP .JPG .JPEG .PNG .GIF .DIB .WBMP .TGA").contains(ext);
}

QStringList ThumbPictureFiles(const QString& workingDir, const std::vector<TSlideRec>& rows) {
  QStringList files;
  for (const TSlideRec& row : rows) {
    const QString path = workingDir + row.FileName;
    if (IsThumbPicture(path)) files << path;
  }
  return files;
}

QSize FitProportional(int w, int h, int W, int H) {
  const float pw = w == 0 ? 0.0f : float(W) / float(w) * 100.0f;
  const float ph = h == 0 ? 0.0f : float(H) / float(h) * 100.0f;
  const float p = pw <= ph ? pw : ph;
  return QSize(int(float(w) / 100.0f * p), int(float(h) / 100.0f * p));
}

QString ThumbExtension(int32_t outputType) {
  switch (outputType) {
    case 0: return QStringLiteral(".jpg");
    case 1: return QStringLiteral(".png");
    case 2: return QStringLiteral(".gif");
    default: return QStringLiteral(".bmp");
  }
}

QString ThumbOutputPath(const QString& folder, const QString& prefix, const QString& file, int32_t outputType) {
  const QString bare = BareName(file);
  const QString ext = ExtractFileExt(bare);
  const QString name = prefix + bare.left(bare.size() - ext.size()) + ThumbExtension(outputType);
  if (!IsPlainFileName(name))
    throw std::runtime_error(QStringLiteral("Invalid thumbnail file name \"%1\"").arg(name).toStdString());
  return IncludeTrailingSlash(folder) + name;
}

QSize ThumbSize(QSize picture, const TOptRec& opt) {
  QSize size = opt.Proportional ? FitProportional(picture.width(), picture.height(), opt.Width, opt.Height)
                                : QSize(opt.Width, opt.Height);
  size = size.expandedTo(QSize(1, 1));
  if (qint64(size.width()) * size.height() > kMaxPicturePixels)
    throw std::runtime_error(
        QStringLiteral("Thumbnail size %1 x %2 is too large").arg(size.width()).arg(size.height()).toStdString());
  return size;
}

void ApplyThumbStyle(QImage& thumb, const QImage& picture, int style, TColor effectColor) {
  const int w = thumb.width(), h = thumb.height();
  auto outlined = [&](QPainter& p) {
    p.setPen(QPen(ToQColor(effectColor), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
  };
  switch (style) {
    case 0: {
      QPainter p(&thumb);
      outlined(p);
      p.drawRect(QRect(QPoint(4, 4), QPoint(w - 3, h - 3)));
      p.drawRect(QRect(QPoint(6, 6), QPoint(w - 1, h - 1)));
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(0, 0, w - 2, h - 2), picture);
      break;
    }
    case 1: Buttonise(thumb, 10, 40); break;
    case 2: Buttonise(thumb, 10, 80); break;
    case 3: {
      QPainter p(&thumb);
      outlined(p);
      p.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)));
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(4, 4, w - 8, h - 8), picture);
      break;
    }
    case 4: OutlineTrace(thumb, 1); break;
    case 5: MandelbrotFrame(thumb, 6, effectColor); break;
    case 6: InvertColors(thumb); break;
    case 7: OvalButtonise(thumb, 10, 80, QStringLiteral("rimmed")); break;
    case 8: OvalButtonise(thumb, 10, 80, QStringLiteral("round")); break;
    case 9: OvalButtonise(thumb, 10, 70, QStringLiteral("doubleround")); break;
    default: {
      QPainter p(&thumb);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(0, 0, w, h), picture);
      break;
    }
  }
}

QImage MakeThumbnail(const QImage& picture, QSize size, int style, TColor effectColor) {
  QImage thumb(size, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  {
    QPainter p(&thumb);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), picture);
  }
  QImage styled = thumb;
  try {
    ApplyThumbStyle(styled, picture, style, effectColor);
  } catch (const std::exception&) {
    return thumb;  // the plainly stretched picture
  }
  return styled.convertToFormat(QImage::Format_RGB32);
}

void CreateThumbnails(const TOptRec& opt, const TThumbHooks& hooks) {
  auto call = [](const auto& fn, auto... args) {
    if (fn) fn(args...);
  };
  call(hooks.SetMaxValue, int(opt.Files.size()) - 1);
  for (int i = 0; i < opt.Files.size(); ++i) {
    const QString& file = opt.Files[i];
    if (opt.Folder.isEmpty()) throw std::runtime_error("No output folder given");
    const QString out = ThumbOutputPath(opt.Folder, opt.Prefix, file, opt.OutputType);
    const QString folder = IncludeTrailingSlash(opt.Folder);
    if (!QDir().mkpath(folder))
      throw std::runtime_error(QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
    const QImage picture = LoadPicture(file);
    if (!picture.isNull()) {
      call(hooks.Preview, picture);
      const QImage thumb = MakeThumbnail(picture, ThumbSize(picture.size(), opt), opt.Style, opt.EffectColor);
      if (opt.OutputType == 2)
        SaveGif(out, thumb);
      else
        SaveGraphicAs(out, thumb);
    }
    call(hooks.SetPosition, i);
    call(hooks.ProcessMessages);
  }
  call(hooks.SetPosition, 0);
  call(hooks.Preview, QImage());
}

}  // namespace mq
