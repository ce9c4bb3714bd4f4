#include "imagetools/thumbs/ThumbExport.h"

#include "platform/FileOps.h"
#include "platform/WorkPool.h"
#include "platform/FolderTargets.h"

#include "imagetools/effects/EffectsPack.h"
#include "imaging/GifWriter.h"
#include "imaging/Graphic.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/uPictureConvert.h"
#include "platform/Paths.h"
#include "showoptions/SlideRow.h"

#include <QDir>
#include <QPainter>
#include <QPen>

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
  const TFolderIndex folder(workingDir);  // read once for every row
  for (const TSlideRec& row : rows) {
    // The path of the file on disk, also when the row names it in another case.
    const QString path = SlideFilePath(folder, row.FileName);
    if (path.isEmpty() || !IsThumbPicture(path)) continue;
    files << path;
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

namespace {

// One axis of a box filter: output pixel i averages the source over
// [i * extent / out, (i + 1) * extent / out), each source pixel weighted by
// how much of it lies inside.
struct BoxTaps {
  std::vector<int> first, count;
  std::vector<float> weight;  // count[i] weights from offset[i], summing to 1
  std::vector<int> offset;
};

BoxTaps MakeBoxTaps(int srcSize, double extent, int outSize) {
  BoxTaps t;
  t.first.resize(size_t(outSize));
  t.count.resize(size_t(outSize));
  t.offset.resize(size_t(outSize));
  const double step = extent / outSize;
  for (int i = 0; i < outSize; ++i) {
    const double a = i * step, b = std::min((i + 1) * step, double(srcSize));
    const int j0 = std::clamp(int(std::floor(a)), 0, srcSize - 1);
    const int j1 = std::clamp(int(std::ceil(b)), j0 + 1, srcSize);
    t.first[size_t(i)] = j0;
    t.count[size_t(i)] = j1 - j0;
    t.offset[size_t(i)] = int(t.weight.size());
    double sum = 0;
    for (int j = j0; j < j1; ++j) sum += std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j)));
    for (int j = j0; j < j1; ++j) {
      const double w = std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j)));
      t.weight.push_back(float(sum > 0 ? w / sum : 1.0 / (j1 - j0)));
    }
  }
  return t;
}

// An opaque picture shrunk with a box filter; extent is the part of the
// picture, in its pixels, that the result covers (the whole picture, or a
// little less for a scaled decode whose last pixels cover partial blocks).
QImage BoxShrink(const QImage& src, QSizeF extent, QSize size) {
  const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
  const BoxTaps tx = MakeBoxTaps(sw, extent.width(), dw), ty = MakeBoxTaps(sh, extent.height(), dh);
  // Rows first: every source row becomes dw pixels of three float channels.
  const int rowsUsed = std::min(sh, ty.first.back() + ty.count.back());
  std::vector<float> mid(size_t(rowsUsed) * size_t(dw) * 3);
  for (int y = 0; y < rowsUsed; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    float* out = mid.data() + size_t(y) * size_t(dw) * 3;
    for (int i = 0; i < dw; ++i) {
      float r = 0, g = 0, b = 0;
      const float* w = tx.weight.data() + tx.offset[size_t(i)];
      const QRgb* p = in + tx.first[size_t(i)];
      for (int k = 0; k < tx.count[size_t(i)]; ++k) {
        r += w[k] * float(qRed(p[k]));
        g += w[k] * float(qGreen(p[k]));
        b += w[k] * float(qBlue(p[k]));
      }
      out[3 * i] = r;
      out[3 * i + 1] = g;
      out[3 * i + 2] = b;
    }
  }
  QImage dst(size, QImage::Format_RGB32);
  std::vector<float> acc(size_t(dw) * 3);
  for (int y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = ty.weight.data() + ty.offset[size_t(y)];
    for (int k = 0; k < ty.count[size_t(y)]; ++k) {
      const float* row = mid.data() + size_t(ty.first[size_t(y)] + k) * size_t(dw) * 3;
      for (int i = 0; i < dw * 3; ++i) acc[size_t(i)] += w[k] * row[i];
    }
    auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    auto ch = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int i = 0; i < dw; ++i) out[i] = qRgb(ch(acc[3 * size_t(i)]), ch(acc[3 * size_t(i) + 1]), ch(acc[3 * size_t(i) + 2]));
  }
  return dst;
}

}  // namespace

QImage StretchPicture(const QImage& picture, QSize size, QSizeF extent) {
  if (picture.isNull() || size.isEmpty()) return QImage();
  if (!extent.isValid() || extent.isEmpty()) extent = QSizeF(picture.size());
  if (picture.size() == size && extent == QSizeF(picture.size())) return picture;
  // Shrinking averages every source pixel into the one it lands on, so small
  // thumbnails of large pictures do not alias; growing is smooth.
  if (!picture.hasAlphaChannel() && size.width() <= extent.width() && size.height() <= extent.height())
    return BoxShrink(picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32),
                     extent, size);
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

void DrawStretched(QPainter& p, const QRect& r, const QImage& picture, QSizeF extent) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.drawImage(r.topLeft(), StretchPicture(picture, r.size(), extent));
}

}  // namespace

void ApplyThumbStyle(QImage& thumb, const QImage& picture, int style, TColor effectColor, QSizeF extent) {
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
      DrawStretched(p, QRect(0, 0, w - 2, h - 2), picture, extent);
      break;
    }
    case 1: Buttonise(thumb, 10, 40); break;
    case 2: Buttonise(thumb, 10, 80); break;
    case 3: {
      QPainter p(&thumb);
      outlined(p);
      p.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)));
      DrawStretched(p, QRect(4, 4, w - 8, h - 8), picture, extent);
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
      DrawStretched(p, QRect(0, 0, w, h), picture, extent);
      break;
    }
  }
}

QImage MakeThumbnail(const QImage& picture, QSize size, int style, TColor effectColor, QSizeF extent) {
  QImage thumb(size, QImage::Format_RGB32);
  thumb.fill(Qt::white);
  {
    QPainter p(&thumb);
    DrawStretched(p, QRect(QPoint(0, 0), size), picture, extent);
  }
  QImage styled = thumb;
  try {
    ApplyThumbStyle(styled, picture, style, effectColor, extent);
  } catch (const std::exception&) {
    return thumb;  // the plainly stretched picture
  }
  return styled.convertToFormat(QImage::Format_RGB32);
}

QImage LoadThumbPicture(const QString& file, QSize box, QSize* fullSize, QSizeF* extent, QString* error) {
  const QString ext = LowerAscii(ExtractFileExt(file));
  if ((ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) && box.width() > 0 && box.height() > 0) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      if (error) *error = f.errorString();
      return QImage();
    }
    if (f.size() > kMaxThumbFileBytes) {
      if (error) *error = QStringLiteral("The file is too large (%1 bytes)").arg(f.size());
      return QImage();
    }
    {
      const QByteArray data = f.readAll();
      QImage img;
      const QSize atLeast(int(std::min<qint64>(qint64(box.width()) * kThumbDecodeMargin, 1 << 20)),
                          int(std::min<qint64>(qint64(box.height()) * kThumbDecodeMargin, 1 << 20)));
      QSize full;
      if (DecodeJpegAtLeast(data, atLeast, img, &full, error)) {
        if (fullSize) *fullSize = full;
        if (extent) {
          // The decoder's scale n / 8 rounds each side up: the picture
          // proper covers n / 8 of the full size.
          int n = 8;
          for (int k = 1; k <= 8; k *= 2)
            if ((qint64(full.width()) * k + 7) / 8 == img.width() && (qint64(full.height()) * k + 7) / 8 == img.height()) {
              n = k;
              break;
            }
          *extent = QSizeF(full.width() * n / 8.0, full.height() * n / 8.0);
        }
        return img;
      }
    }
    return QImage();
  }
  QImage img = LoadPicture(file, error);
  if (fullSize) *fullSize = img.size();
  if (extent) *extent = QSizeF(img.size());
  return img;
}

namespace {

// One output file and the picture that writes it (every picture has a name
// of its own).
struct ThumbJob {
  QString out;
  std::vector<int> files;
};

// Makes and saves the thumbnails of one job: for every file done, the
// picture for the preview (null for a file that could not be loaded). A
// failure to save ends the job and is kept for the caller.
struct ThumbJobResult {
  int index = -1;
  std::vector<QImage> done;
  std::vector<std::pair<int, QString>> skipped;  // file index and the reason it was left out
  std::exception_ptr failure;
};

ThumbJobResult RunThumbJob(const TOptRec& opt, const ThumbJob& job, int index) {
  ThumbJobResult res;
  res.index = index;
  try {
    for (int i : job.files) {
      const QString& file = opt.Files[i];
      QSize full;
      QSizeF extent;
      QString why;
      const QImage picture = LoadThumbPicture(file, QSize(opt.Width, opt.Height), &full, &extent, &why);
      if (picture.isNull()) {  // a picture that cannot be loaded is skipped, with its reason
        res.done.push_back(QImage());
        res.skipped.emplace_back(i, why.isEmpty() ? QStringLiteral("The picture could not be read") : why);
        continue;
      }
      // The thumbnail's size comes from the picture's own size, as a scaled
      // decode keeps the proportions only to a pixel.
      const QImage thumb = MakeThumbnail(picture, ThumbSize(full, opt), opt.Style, opt.EffectColor, extent);
      if (opt.OutputType == 2) SaveGif(job.out, thumb);
      else SaveGraphicAs(job.out, thumb);
      res.done.push_back(picture);
    }
  } catch (...) {
    res.failure = std::current_exception();
  }
  return res;
}

}  // namespace

void CreateThumbnails(const TOptRec& opt, const TThumbHooks& hooks) {
  auto call = [](const auto& fn, auto... args) {
    if (fn) fn(args...);
  };
  bool cancelled = false;
  auto letMessagesRun = [&] {
    call(hooks.ProcessMessages);
    if (!cancelled && hooks.Cancelled && hooks.Cancelled()) cancelled = true;
  };
  call(hooks.SetMaxValue, int(opt.Files.size()) - 1);
  // Output names and the folder first, in list order: a name that is refused
  // ends the run there, after the files before it.
  // Every picture gets a thumbnail of its own: a name another picture's
  // thumbnail took in this run, in any capitals, gets a numbered one
  // ("tn_a (2).jpg"); a file the folder holds is replaced only after the
  // user's yes, else the thumbnail is written beside it. After Cancel no
  // further thumbnail is made.
  std::vector<ThumbJob> jobs;
  std::exception_ptr refused;
  {
    TFolderWriteNotes notes;
    TFolderTargets targets(opt.Folder, hooks.Ask, notes);
    for (int i = 0; i < opt.Files.size(); ++i) {
      try {
        if (opt.Folder.isEmpty()) throw std::runtime_error("No output folder given");
        QString out = ThumbOutputPath(opt.Folder, opt.Prefix, opt.Files[i], opt.OutputType);
        const QString folder = IncludeTrailingSlash(opt.Folder);
        if (jobs.empty() && !MakeFolderPath(folder))
          throw std::runtime_error(QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
        bool write = true;
        targets.Decide(out, write);
        if (!write) break;  // cancelled
        jobs.push_back({out, {i}});
      } catch (...) {
        refused = std::current_exception();
        break;
      }
    }
  }
  // The pictures are spread over the cores; this thread hands the form each
  // finished one and lets window messages run meanwhile. After a failure no
  // new picture is started.
  TWorkPool& pool = SharedWorkPool();
  const int workers = std::clamp(pool.Workers(), 1, std::max(1, int(jobs.size())));
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  std::vector<ThumbJobResult> finished;
  int active = workers;  // guarded by m
  auto worker = [&] {
    for (int j; !stop.load() && (j = next.fetch_add(1)) < int(jobs.size());) {
      ThumbJobResult r = RunThumbJob(opt, jobs[size_t(j)], j);
      if (r.failure) stop.store(true);
      std::lock_guard<std::mutex> lock(m);
      finished.push_back(std::move(r));
      cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(m);
    --active;
    cv.notify_all();
  };
  // The workers run on the program's one pool, and are waited for however
  // this function ends.
  std::vector<std::future<void>> running;
  struct WaitAll {
    std::vector<std::future<void>>& all;
    ~WaitAll() {
      for (std::future<void>& f : all)
        if (f.valid()) f.wait();
    }
  } waitAll{running};
  running.reserve(size_t(workers));
  for (int t = 0; t < workers; ++t) running.push_back(pool.Run(worker));
  std::exception_ptr failure;
  int failedJob = int(jobs.size());
  int done = 0;
  for (bool more = true; more;) {
    std::vector<ThumbJobResult> batch;
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return !finished.empty() || active == 0; });
      batch.swap(finished);
      more = active > 0 || !batch.empty();
    }
    for (ThumbJobResult& r : batch) {
      if (r.failure && r.index < failedJob) {
        failedJob = r.index;
        failure = r.failure;
      }
      for (const auto& [file, why] : r.skipped) call(hooks.Skipped, opt.Files[file], why);
      for (const QImage& picture : r.done) {
        if (!picture.isNull()) call(hooks.Preview, picture);
        call(hooks.SetPosition, done++);
        letMessagesRun();
      }
    }
    // Messages also run while a picture takes long.
    if (batch.empty()) letMessagesRun();
    // Cancel: no new picture is started; those under way are finished.
    if (cancelled) stop.store(true);
  }
  for (std::future<void>& f : running) f.get();
  if (failure) std::rethrow_exception(failure);
  if (cancelled) throw EThumbsCancelled(done, int(opt.Files.size()));
  if (refused) std::rethrow_exception(refused);
  call(hooks.SetPosition, 0);
  call(hooks.Preview, QImage());
}

}  // namespace mq
