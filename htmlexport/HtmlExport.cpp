#include "htmlexport/HtmlExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <array>

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/BytePath.h"
#include "platform/BigIni.h"
#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/FolderTargets.h"
#include "platform/Paths.h"

namespace mq {

namespace {

const QString kH = QStringLiteral("H");

struct NamedColor {
  const char* name;
  TColor value;
};
const NamedColor kNamedColors[] = {
    {"clBlack", clBlack},     {"clMaroon", clMaroon},   {"clGreen", clGreen},
    {"clOlive", clOlive},     {"clNavy", clNavy},       {"clPurple", clPurple},
    {"clTeal", clTeal},       {"clGray", clGray},       {"clSilver", clSilver},
    {"clRed", clRed},         {"clLime", clLime},       {"clYellow", clYellow},
    {"clBlue", clBlue},       {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clWhite", clWhite},     {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002}, {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004},
    {"clWindow", 0x80000005}, {"clWindowFrame", 0x80000006}, {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008}, {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B}, {"clAppWorkSpace", 0x8000000C}, {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011}, {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014}, {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017}, {"clInfoBk", 0x80000018},
};

QStringList ReadLines(const TBigIniFile& ini, const QString& section) {
  return ini.ReadNumberedList(section, 100000);
}

void WriteLines(TBigIniFile& ini, const QString& section, const QStringList& lines) {
  ini.WriteNumberedList(section, lines);
}

QString Folder(const QString& text) { return text.endsWith(u'/') ? text : text + u'/'; }

// outputFolder joined with a subfolder name typed by the author (or stored in
// the project's settings); a name that would leave the folder is refused.
QString SubFolder(const QString& outputFolder, const QString& sub) {
  if (sub.isEmpty()) return outputFolder;
  std::optional<QString> p = ConfinedJoin(outputFolder, sub);
  if (!p) throw THtmlExportError(QStringLiteral("The subdirectory \"%1\" does not lie below the output directory").arg(sub));
  return Folder(*p);
}

void MakeFolders(const QString& folder) { MakeFolderPath(folder); }

void Log(THtmlExportHooks& h, const QString& s) {
  if (h.Log) h.Log(s);
}
void SetMax(THtmlExportHooks& h, int v) {
  if (h.SetMax) h.SetMax(v);
}
void SetPos(THtmlExportHooks& h, int v) {
  if (h.SetPosition) h.SetPosition(v);
}
void Pump(THtmlExportHooks& h) {
  if (h.ProcessMessages) h.ProcessMessages();
}

// Copies a file into a folder under its bare name (or the name given),
// replacing; a copy that cannot be made is told and counted.
void CopyInto(THtmlExportHooks& h, const QString& src, const QString& folder, const QString& as = QString()) {
  const QString name = as.isEmpty() ? BareName(src) : as;
  std::optional<QString> dst = IsPlainFileName(name) ? ConfinedJoin(folder, name) : std::nullopt;
  if (!dst) {
    ReportExportFailure(h, QStringLiteral("Cannot copy \"%1\": it is no plain file name").arg(name));
    return;
  }
  if (!IsFileAt(src)) {
    ReportExportFailure(h, QStringLiteral("Cannot copy %1: the file %2 does not exist").arg(name, src));
    return;
  }
  if (SameFile(src, *dst)) return;
  QString error;
  if (!CopyFileAtomic(src, *dst, &error)) {
    // The reason names the file it concerns; the copy's target is named once.
    if (error.startsWith(*dst + QStringLiteral(": "))) error.remove(0, dst->size() + 2);
    ReportExportFailure(h, QStringLiteral("Cannot copy %1 to %2: %3").arg(name, *dst, error));
  }
}

QString SlidePath(const THtmlExportJob& job, const TExportSlide& s);

// A job whose slides carry the names the export gives them. Before anything
// is written, every file the export would replace that the folders hold
// already is asked about (through h.AskReplace; without it nothing is
// replaced): a slide whose file the user keeps takes the next free name
// ("a (2).jpg", with its thumbnail and page), and a page of the user's that
// is kept gives the index page a numbered name. Cancel ends the export with
// nothing written. kinds: the outputs this page type writes besides the
// pictures (thumbnails, slide pages).
THtmlExportJob WithExportNames(const THtmlExportJob& job, QString& page, const QString& outDir, THtmlExportHooks& h,
                               bool thumbnails, bool slidePages) {
  THtmlExportJob r = job;
  if (outDir.isEmpty()) {
    r.Slides = ExportSlides(job, page);
    return r;
  }
  const QString out = Folder(outDir);
  const QString folders[3] = {SubFolder(out, job.S.ImageSub), SubFolder(out, job.S.ThumbSub), out};
  TFolderWriteNotes notes;
  TFolderTargets targets(out, h.AskReplace, notes);
  QHash<QString, bool> decided;  // path -> may be replaced
  QSet<QString> kept[3];         // lower-cased names the user keeps, per kind
  auto mayWrite = [&](const QString& path, const QString& source) {
    auto it = decided.find(path);
    if (it != decided.end()) return *it;
    bool ok = true;
    if (PathExists(path) && (source.isEmpty() || !SameFile(source, path))) {
      ok = targets.MayWrite(path);
      if (targets.Cancelled()) throw THtmlExportCancelled();
    }
    decided.insert(path, ok);
    return ok;
  };
  // The index page first: kept, it gets a numbered name of its own.
  if (!page.isEmpty() && !mayWrite(page, QString())) {
    const QDir dir = QFileInfo(page).absoluteDir();
    int from = 2;
    page = dir.filePath(NumberedName(
        BareName(page), [&](const QString& n) { return !FindFileCI(dir.path(), n).isEmpty(); }, from));
  }
  // The stylesheet's copy: kept, the copy gets a numbered name of its own.
  if (!job.S.CSS.isEmpty() && IsPlainFileName(BareName(job.S.CSS)) &&
      !mayWrite(folders[0] + BareName(job.S.CSS), job.S.CSS)) {
    int from = 2;
    r.CSSName = NumberedName(
        BareName(job.S.CSS), [&](const QString& n) { return !FindFileCI(folders[0], n).isEmpty(); }, from);
  }
  const TKeptName keep = [&](TExportOutput kind, const QString& name) {
    return kept[int(kind)].contains(LowerAscii(name));
  };
  const THtmlExportJob named = r;  // the slides as given, the stylesheet's name decided
  for (;;) {
    r.Slides = ExportSlides(named, page, keep);
    bool again = false;
    for (const TExportSlide& sl : r.Slides) {
      if (!IsPlainFileName(sl.FileName)) continue;
      const QString names[3] = {sl.FileName, ThumbnailName(job.S, sl.FileName), SlidePageName(sl.FileName)};
      const bool writes[3] = {true, thumbnails, slidePages};
      for (int k = 0; k < 3 && !again; ++k) {
        if (!writes[k]) continue;
        if (!mayWrite(folders[k] + names[k], k == 0 ? SlidePath(job, sl) : QString())) {
          kept[k].insert(LowerAscii(names[k]));
          again = true;  // this slide takes the next free name
        }
      }
      if (again) break;
    }
    if (!again) return r;
  }
}

QString SlidePath(const THtmlExportJob& job, const TExportSlide& s) {
  // The export's slides carry their paths (ExportSlides); a name that is no
  // plain file name names nothing found.
  return s.Path.isEmpty() ? job.WorkingDir + BareName(s.FileName) : s.Path;
}

void MakeThumbnails(const THtmlExportJob& job, const QString& outputFolder, bool scale, THtmlExportHooks& h) {
  if (h.MakeThumbnails) h.MakeThumbnails(outputFolder, scale, job.Slides);
}

void SavePage(const QStringList& lines, const QString& page) {
  QByteArray data;
  for (const QString& l : lines) data += l.toUtf8() + "\r\n";
  QString error;
  if (page.isEmpty() || QFileInfo(page).isDir())
    throw THtmlExportError(QStringLiteral("Cannot create file \"%1\"").arg(page));
  if (!WriteFileAtomic(page, data, &error))
    throw THtmlExportError(QStringLiteral("Cannot create file \"%1\". %2").arg(page, error));
}

// The index page, as the hooks remember it for a look at it afterwards.
void SaveIndexPage(const QStringList& lines, const QString& page, THtmlExportHooks& h) {
  SavePage(lines, page);
  h.WrittenPage = page;
}

// The last line of an export: its completion message, or that it is
// incomplete when a file of it could not be written.
void LogEnd(THtmlExportHooks& h, const QString& completion) {
  Log(h, h.Failures > 0 ? IncompleteExportMessage(h.Failures) : completion);
}

bool Finish(const QStringList& lines, const QString& page, int type, THtmlExportHooks& h) {
  Log(h, QStringLiteral("Saving File"));
  SaveIndexPage(lines, page, h);
  SetPos(h, 0);
  Log(h, QStringLiteral("Finished"));
  const bool ok = QFileInfo(page).isFile();
  if (ok) LogEnd(h, CompletionMessage(type));
  return ok;
}

QString Attr(const QString& s) { return HtmlEscape(s); }

// A reference as it goes into an HTML attribute: URL-encoded, then escaped.
QString UrlAttr(const QString& ref) { return Attr(UrlReference(ref)); }

// One of the fixed scripts or style blocks compiled into the program, as page
// lines, with its per-page values put in for the "@NAME@" marks.
QStringList PageResource(const char* name, const QList<QPair<QString, QString>>& values = {}) {
  QFile f(QStringLiteral(":/htmlexport/pages/") + QString::fromLatin1(name));
  if (!f.open(QIODevice::ReadOnly))
    throw THtmlExportError(
        QStringLiteral("The page part \"%1\" is missing from the program").arg(QString::fromLatin1(name)));
  QString text = QString::fromUtf8(f.readAll());
  text.remove(u'\r');
  if (text.endsWith(u'\n')) text.chop(1);
  for (const auto& [mark, value] : values) text.replace(u'@' + mark + u'@', value);
  return text.split(u'\n');
}

// Every page says how it is written.
const QString kCharset = QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");

// The stylesheet copy and line of the page head.
void StylesheetLine(const THtmlExportJob& job, const QString& imageFolder, QStringList& out, THtmlExportHooks& h) {
  if (job.S.CSS.isEmpty()) return;
  const QString name = job.CSSName.isEmpty() ? BareName(job.S.CSS) : job.CSSName;
  CopyInto(h, job.S.CSS, imageFolder, name);
  const QString ref = job.S.ImageSub.isEmpty() ? name : job.S.ImageSub + u'/' + name;
  out << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + UrlAttr(ref) + QStringLiteral("\">");
}

QString BodyLine(const THtmlExportSettings& s, const QString& extra) {
  return QStringLiteral("<BODY TEXT=\"") + s.ForeColor + QStringLiteral("\" BGCOLOR=\"") + s.BGColor +
         u'"' + extra + u'>';
}

const QString kFooter = QStringLiteral(
    "<p align=\"center\"><font size=-2>This page was generated by <b>Movra Quindle</b>, a program from Orbenware "
    "please visit for this and other excellent freeware, shareware and donationware software</font></p>");

// Steps common to the pattern pages: thumbnails, image folder, copies.
struct Prepared {
  QString out;       // output folder
  QString images;    // image folder
};

Prepared Prepare(const THtmlExportJob& job, const QString& outDir, bool scale, THtmlExportHooks& h) {
  if (outDir.isEmpty()) throw THtmlExportError(QStringLiteral("Please select an output directory"));
  Prepared p;
  p.out = Folder(outDir);
  p.images = SubFolder(p.out, job.S.ImageSub);
  SubFolder(p.out, job.S.ThumbSub);  // refuse before anything is written
  MakeThumbnails(job, p.out, scale, h);
  MakeFolders(p.images);
  Log(h, QStringLiteral("Making Filelist"));
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    Log(h, QStringLiteral("Copying File ") + s.FileName);
    CopyInto(h, SlidePath(job, s), p.images, s.FileName);
    SetMax(h, n - 1);
    SetPos(h, i);
    Pump(h);
  }
  return p;
}

QStringList PageStart(const THtmlExportJob& job, const Prepared& p, const QStringList& typeHead,
                      const QString& bodyExtra, THtmlExportHooks& h) {
  QStringList L;
  L << QStringLiteral("<HTML><HEAD>") << kCharset;
  L << QStringLiteral("<TITLE>") + job.S.Heading + QStringLiteral("</TITLE>");
  StylesheetLine(job, p.images, L, h);
  L << typeHead;
  L << job.S.Head;
  L << QStringLiteral("</HEAD>");
  if (!job.S.IgnoreBody) L << BodyLine(job.S, bodyExtra);
  L << job.S.Before;
  return L;
}

void PageEnd(const THtmlExportJob& job, QStringList& L) {
  L << kFooter;
  L << job.S.After;
  if (!job.S.IgnoreBody) L << QStringLiteral("</BODY>");
  L << QStringLiteral("</HTML>");
}

QString StandardHeading(const THtmlExportSettings& s) {
  return QStringLiteral("<h1 align=center>") + s.Heading + QStringLiteral("</h1>");
}

// The table of linked thumbnails; link builds one cell's link line.
void ThumbTable(const THtmlExportJob& job, QStringList& L, THtmlExportHooks& h,
                const std::function<QString(const TExportSlide&)>& link) {
  L << QStringLiteral("<TABLE width=100% cellpadding=2 cellspacing=1 border=0>") << QStringLiteral("<TR>");
  int col = 0;
  for (const TExportSlide& s : job.Slides) {
    try {
      Log(h, QStringLiteral("Processing ") + ThumbnailReference(job.S, s.FileName));
      QStringList cell;
      cell << QStringLiteral("<TD align=\"center\" valign=\"top\" width=20%>");
      cell << link(s);
      cell << QStringLiteral("</TD>");
      L << cell;
      if (++col >= job.S.ColCount) {
        L << QStringLiteral("</TR><TR>");
        col = 0;
      }
      Pump(h);
    } catch (const std::exception&) {
      break;
    }
  }
  L << QStringLiteral("</TR></TABLE>");
}

QString CaptionTail(const TExportSlide& s) {
  const QString c = HtmlEscape(s.Caption);
  return QStringLiteral("\" border=0 alt=\"") + c + QStringLiteral("\"></A><BR><B>") + c + QStringLiteral("</B>");
}

QStringList FadeScript(const QString& opening) {
  return QStringList{opening} + PageResource("fade.js") + QStringList{QStringLiteral("</SCRIPT>")};
}

}  // namespace

// ---------------------------------------------------------------- failures

void ReportExportFailure(THtmlExportHooks& h, const QString& text) {
  ++h.Failures;
  Log(h, text);
}

QString IncompleteExportMessage(int failures) {
  return failures == 1 ? QStringLiteral("The export is incomplete: 1 of its files could not be written")
                       : QStringLiteral("The export is incomplete: %1 of its files could not be written").arg(failures);
}

// ---------------------------------------------------------------- settings

QString HtmlColorToText(TColor c) {
  for (const NamedColor& n : kNamedColors)
    if (n.value == c) return QString::fromLatin1(n.name);
  return ColorToText(c);
}

TColor HtmlColorFromText(const QString& text, TColor def) {
  const QString t = text.trimmed();
  for (const NamedColor& n : kNamedColors)
    if (SameTextAscii(t, QString::fromLatin1(n.name))) return n.value;
  if (std::optional<TColor> c = ColorFromText(t)) return *c;
  return def;
}

QString SubfolderSetting(const QString& text) {
  QString s = text;
  s.replace(u'\\', u'/');
  return s;
}

THtmlExportSettings ReadHtmlExportSettings(const TBigIniFile& ini) {
  THtmlExportSettings s;
  s.ImageSub = SubfolderSetting(ini.ReadString(kH, QStringLiteral("ImageSub"), QString()));
  s.ThumbSub = SubfolderSetting(ini.ReadString(kH, QStringLiteral("ThumbSub"), QString()));
  s.OutputFilename = ini.ReadString(kH, QStringLiteral("OutputFilename"), QString());
  s.OutputDir = ini.ReadString(kH, QStringLiteral("OutputDir"), QString());
  s.ThumbPrefix = ini.ReadString(kH, QStringLiteral("ThumbPrefix"), QStringLiteral("tb_"));
  s.TWidth = ini.ReadInteger(kH, QStringLiteral("TWidth"), 100);
  s.THeight = ini.ReadInteger(kH, QStringLiteral("THeight"), 100);
  s.Scale = ini.ReadBool(kH, QStringLiteral("Scale"), true);
  s.TBorder = HtmlColorFromText(ini.ReadString(kH, QStringLiteral("TBorder"), QStringLiteral("clBlack")), clBlack);
  s.ThumbStyle = std::clamp(ini.ReadInteger(kH, QStringLiteral("ThumbStyle"), 11), -1, 10);
  s.CSS = ini.ReadString(kH, QStringLiteral("CSS"), QString());
  s.BGColor = ini.ReadString(kH, QStringLiteral("BGColor"), QStringLiteral("White"));
  s.ForeColor = ini.ReadString(kH, QStringLiteral("ForeColor"), QStringLiteral("Black"));
  s.Heading = ini.ReadString(kH, QStringLiteral("Heading"), QString());
  s.IgnoreBody = ini.ReadBool(kH, QStringLiteral("IgnoreBody"), false);
  const int type = ini.ReadInteger(kH, QStringLiteral("Type"), 0);
  s.Type = (type >= 0 && type <= 6) ? type : -1;
  s.ColCount = ini.ReadInteger(kH, QStringLiteral("ColCount"), 5);
  s.Head = ReadLines(ini, QStringLiteral("Head"));
  s.Before = ReadLines(ini, QStringLiteral("Before"));
  s.After = ReadLines(ini, QStringLiteral("After"));
  return s;
}

void WriteHtmlExportSettings(TBigIniFile& ini, const THtmlExportSettings& s) {
  ini.WriteString(kH, QStringLiteral("ImageSub"), s.ImageSub);
  ini.WriteString(kH, QStringLiteral("ThumbSub"), s.ThumbSub);
  ini.WriteString(kH, QStringLiteral("OutputFilename"), s.OutputFilename);
  ini.WriteString(kH, QStringLiteral("ThumbPrefix"), s.ThumbPrefix);
  ini.WriteInteger(kH, QStringLiteral("TWidth"), s.TWidth);
  ini.WriteInteger(kH, QStringLiteral("THeight"), s.THeight);
  ini.WriteString(kH, QStringLiteral("TBorder"), HtmlColorToText(s.TBorder));
  ini.WriteInteger(kH, QStringLiteral("ThumbStyle"), s.ThumbStyle);
  ini.WriteBool(kH, QStringLiteral("Scale"), s.Scale);
  ini.WriteBool(kH, QStringLiteral("IgnoreBody"), s.IgnoreBody);
  ini.WriteString(kH, QStringLiteral("CSS"), s.CSS);
  ini.WriteString(kH, QStringLiteral("OutputDir"), s.OutputDir);
  ini.WriteInteger(kH, QStringLiteral("Type"), s.Type);
  ini.WriteString(kH, QStringLiteral("Heading"), s.Heading);
  ini.WriteString(kH, QStringLiteral("BGColor"), s.BGColor);
  ini.WriteString(kH, QStringLiteral("ForeColor"), s.ForeColor);
  ini.WriteInteger(kH, QStringLiteral("ColCount"), s.ColCount);
  WriteLines(ini, QStringLiteral("HEAD"), s.Head);
  WriteLines(ini, QStringLiteral("Before"), s.Before);
  WriteLines(ini, QStringLiteral("After"), s.After);
}

const QStringList& ExportTypeTexts() {
  static const QStringList t = {
      QStringLiteral("Export To Simple Thumbnailed Gallery Page"),
      QStringLiteral("Export To Simple Linked Gallery"),
      QStringLiteral("Export To DHTML Conveyor Belt Slide Show"),
      QStringLiteral("Export To DHTML Drop In Slide Show"),
      QStringLiteral("Export To DHTML Fading Thumbnail Page"),
      QStringLiteral("Export To Thumbnail Gallery with Popups"),
      QStringLiteral("Export To Random Transition DHTML Show"),
  };
  return t;
}

QString CompletionMessage(int type) {
  switch (type) {
    case 0:
    case 5:
      return QStringLiteral("Thumbnail HTML Gallery Created");
    case 2:
      return QStringLiteral("DHTML Conveyor Belt Page Created");
    case 3:
      return QStringLiteral("Drop In HTML Gallery Created");
    case 4:
      return QStringLiteral("Fading Thumbnail Gallery Created");
    case 6:
      return QStringLiteral("DHTML Transition Show Created");
    default:
      return QStringLiteral("Simple HTML Gallery Created");
  }
}

const QStringList& HtmlColorKeywords() {
  static const QStringList list = [] {
    const char* words =
        "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown "
        "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan "
        "darkgoldenrod darkgray darkgreen darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred "
        "darksalmon darkseagreen darkslateblue darkslategray darkturquoise darkviolet deeppink deepskyblue dimgray "
        "dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green "
        "greenyellow honeydew hotpink indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon "
        "lightblue lightcoral lightcyan lightgoldenrodyellow lightgreen lightgrey lightpink lightsalmon "
        "lightseagreen lightskyblue lightslategray lightsteelblue lightyellow lime limegreen linen magenta maroon "
        "mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen "
        "mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive "
        "olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff "
        "peru pink plum powderblue purple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell "
        "sienna silver skyblue slateblue slategray snow springgreen steelblue tan teal thistle tomato turquoise "
        "violet wheat white whitesmoke yellow";
    QStringList l;
    for (const QString& w : QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts))
      l << w.left(1).toUpper() + w.mid(1);
    l << QStringLiteral("YellowGreen");
    return l;
  }();
  return list;
}

// ---------------------------------------------------------------- references

QString PictureReference(const THtmlExportSettings& s, const QString& fileName) {
  const QString name = BareName(fileName);
  return s.ImageSub.isEmpty() ? name : s.ImageSub + u'/' + name;
}

QString ThumbnailName(const THtmlExportSettings& s, const QString& fileName) {
  return s.ThumbPrefix + ChangeFileExt(BareName(fileName), QStringLiteral(".jpg"));
}

QString ThumbnailReference(const THtmlExportSettings& s, const QString& fileName) {
  const QString name = ThumbnailName(s, fileName);
  return s.ThumbSub.isEmpty() ? name : s.ThumbSub + u'/' + name;
}

QString SlidePageName(const QString& fileName) { return ChangeFileExt(BareName(fileName), QStringLiteral(".html")); }

std::vector<TExportSlide> ExportSlides(const THtmlExportJob& job, const QString& page, const TKeptName& kept) {
  const THtmlExportSettings& S = job.S;
  // The folders the names land in, told apart as a server that ignores
  // capitals would: "" is the output folder.
  auto folderKey = [](const QString& sub) {
    const QString c = QDir::cleanPath(sub);
    return c == QStringLiteral(".") ? QString() : LowerAscii(c);
  };
  const QString pictures = folderKey(S.ImageSub), thumbs = folderKey(S.ThumbSub), pages;
  QHash<QString, TDistinctNames> folders;
  if (!page.isEmpty()) folders[pages].Reserve(BareName(page));
  if (!S.CSS.isEmpty()) folders[pictures].Reserve(job.CSSName.isEmpty() ? BareName(S.CSS) : job.CSSName);
  // Every name a slide of that file name gives, with its folder. Every slide
  // counts, pictures or not: a sound slide's cell names a thumbnail too, and
  // its page would replace another's.
  auto outputs = [&](const QString& name) {
    return std::array<std::pair<QString, QString>, 3>{
        {{pictures, name}, {thumbs, ThumbnailName(S, name)}, {pages, SlidePageName(name)}}};
  };
  auto taken = [&](const QString& name) {
    int kind = 0;
    for (const auto& [folder, file] : outputs(name)) {
      if (folders[folder].Taken(file) || (kept && kept(TExportOutput(kind), file))) return true;
      ++kind;
    }
    return false;
  };
  std::vector<TExportSlide> r = job.Slides;
  const TFolderIndex folder(job.WorkingDir);  // read once for every slide
  for (TExportSlide& s : r) {
    const QString bare = BareName(s.FileName);
    if (!IsPlainFileName(bare)) continue;  // copied nowhere; its page cannot be saved
    // A row may name its file in other capitals than the disk: the pages use
    // the disk's name.
    s.Path = ShowFilePath(folder, bare);
    s.FileName = FreeName(BareName(s.Path), taken);
    for (const auto& [folder, file] : outputs(s.FileName)) folders[folder].Reserve(file);
  }
  return r;
}

QString ThumbnailFolder(const QString& outputFolder, const QString& thumbSub) {
  const QString out = Folder(outputFolder);
  if (thumbSub.isEmpty()) return out;
  std::optional<QString> p = ConfinedJoin(out, thumbSub);
  return p ? Folder(*p) : QString();
}

QString OutputPagePath(const QString& page, const QString& outDir) {
  if (page.isEmpty()) return QString();
  if (QDir::isAbsolutePath(page)) return page;
  if (outDir.isEmpty()) return QString();
  return ConfinedJoin(Folder(outDir), page).value_or(QString());
}

QString UrlReference(const QString& ref) {
  QStringList parts = ref.split(u'/');
  // By the name's bytes on disk: a byte that is not UTF-8 is "%E9" as it is.
  for (QString& part : parts) part = QString::fromLatin1(EncodeFileName(part).toPercentEncoding());
  return parts.join(u'/');
}

QString HtmlEscape(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    switch (c.unicode()) {
      case '&': r += QStringLiteral("&amp;"); break;
      case '<': r += QStringLiteral("&lt;"); break;
      case '>': r += QStringLiteral("&gt;"); break;
      case '"': r += QStringLiteral("&quot;"); break;
      case '\'': r += QStringLiteral("&#39;"); break;
      default: r += c;
    }
  }
  return r;
}

QString JsEscape(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '\'' || u == '"' || u == '<' || u == '>' || u == '&' || u < 0x20 || u == 0x2028 ||
        u == 0x2029)
      r += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    else
      r += c;
  }
  return r;
}

// ---------------------------------------------------------------- type 0

bool ExportThumbnailGallery(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                            THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  QStringList L = PageStart(job, p, {}, QString(), h);
  L << StandardHeading(job.S);
  SetMax(h, int(job.Slides.size()) - 1);
  Log(h, QStringLiteral("Writing Output File"));
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    return QStringLiteral("<a href=\"") + UrlAttr(PictureReference(job.S, s.FileName)) + QStringLiteral("\"><IMG SRC=\"") +
           UrlAttr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 0, h);
}

// ---------------------------------------------------------------- type 4

bool ExportFadingThumbnails(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                            THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  QStringList head = FadeScript(QStringLiteral("     <SCRIPT language=JavaScript1.2>"));
  head << QString() << PageResource("fade-style.html") << QString();
  head << FadeScript(QStringLiteral("<SCRIPT language=JavaScript1.2>"));
  QStringList L = PageStart(
      job, p, head,
      QStringLiteral(" onload=\"javascript:{if(parent.frames[0]&&parent.frames['nav'].Go)parent.frames['nav'].Go()}\""), h);
  L << StandardHeading(job.S);
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    return QStringLiteral("<a href=\"") + UrlAttr(PictureReference(job.S, s.FileName)) +
           QStringLiteral("\"><IMG id=im onmouseover=high(this) onmouseout=low(this) SRC=\"") +
           UrlAttr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 4, h);
}

// ---------------------------------------------------------------- type 5

bool ExportPopupGallery(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                        THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  RegisterPictureFormats();
  std::function<QSize(const QString&)> measure = h.MeasurePicture;
  if (!measure)
    measure = [](const QString& path) {
      QImage img = LoadPicture(path);
      return img.isNull() ? QSize() : img.size();
    };
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  // The background colour goes into the popup's page as typed; only the
  // script string it stands in is escaped.
  QStringList head;
  head << QStringLiteral("<SCRIPT language=\"JavaScript\">")
       << PageResource("popup.js", {{QStringLiteral("BGCOLOR"), JsEscape(job.S.BGColor)}})
       << QStringLiteral("// end dHTML SlideShow Script") << QStringLiteral("</SCRIPT>");
  QStringList L = PageStart(job, p, head, QString(), h);
  L << StandardHeading(job.S);
  SetMax(h, int(job.Slides.size()) - 1);
  Log(h, QStringLiteral("Writing Output File"));
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    int w = 640, ht = 480;
    const QString file = SlidePath(job, s);
    if (IsFileAt(file)) {
      try {
        const QSize size = measure(file);
        Pump(h);
        if (size.isValid() && !size.isEmpty()) {
          w = size.width();
          ht = size.height();
        }
      } catch (const std::exception&) {
      }
    }
    // A javascript: address is percent-decoded before it runs, so every "%"
    // of the encoded name is itself encoded once more.
    QString call = QStringLiteral("javascript:openPictureWindow('") +
                   JsEscape(UrlReference(PictureReference(job.S, s.FileName))) +
                   QStringLiteral("',%1,%2);").arg(w).arg(ht);
    // The encoded name holds no quote, "<" or "&", so the call goes into the
    // attribute as it stands.
    call.replace(u'%', QStringLiteral("%25"));
    return QStringLiteral("<a href=\"") + call + QStringLiteral("\"><IMG SRC=\"") +
           UrlAttr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 5, h);
}

// ---------------------------------------------------------------- type 1

bool ExportLinkedGallery(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                         THtmlExportHooks& h) {
  if (given.ProjectFileName.isEmpty()) return false;
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, false, true);
  if (outDir.isEmpty()) throw THtmlExportError(QStringLiteral("Please select an output directory"));
  const THtmlExportSettings& S = job.S;
  TBigIniFile opts;
  const QString optsFile = FindFileCI(job.WorkingDir, QStringLiteral("Project.ini"));
  if (!optsFile.isEmpty()) {
    opts.SetFileName(optsFile);
    opts.Reload();
  }
  const QString O = QStringLiteral("O");
  // Texts of the show options are escaped; the wizard's heading stands in
  // for them as the author typed it.
  auto fromOptions = [&](const QString& section, const QString& key, const QString& typed) {
    return opts.ValueExists(section, key) ? HtmlEscape(opts.ReadString(section, key, QString())) : typed;
  };
  const QString siteHeading = fromOptions(kH, QStringLiteral("Heading"), S.Heading);
  const QString description = opts.ReadString(O, QStringLiteral("BookTitle"), QStringLiteral("None"));
  const QString indexHeading = fromOptions(O, QStringLiteral("BookTitle"), S.Heading);
  const QString showCaption = opts.ReadString(O, QStringLiteral("Caption"), QStringLiteral("Untitled"));
  const QString author = opts.ReadString(O, QStringLiteral("BookAuthor"), QStringLiteral("Anonymous"));
  const QString owner = opts.ReadString(O, QStringLiteral("CopyrightOwner"), QString());
  const QString site = opts.ReadString(O, QStringLiteral("OwnerWebSite"), QStringLiteral("Unknown"));

  const QString out = Folder(outDir);
  const QString images = SubFolder(out, S.ImageSub);
  MakeFolders(images);
  for (const TExportSlide& s : job.Slides) CopyInto(h, SlidePath(job, s), images, s.FileName);

  const QString indexName = BareName(page);
  auto pageName = [](const TExportSlide& s) { return SlidePageName(s.FileName); };
  const QString body = BodyLine(S, QStringLiteral(" background=\"\""));
  auto metas = [&](bool small) {
    const QString m = small ? QStringLiteral("meta") : QStringLiteral("META");
    return QStringList{
        QStringLiteral("<%1 http-equiv=\"Co1ntent-Language\" content=\"en-us\">").arg(m),
        QStringLiteral("<%1 http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">").arg(m),
        QStringLiteral("<META name=\"generator\" content=\"Movra Quindle\">"),
        QStringLiteral("<META name=\"Description\" content=\"") + Attr(description) + QStringLiteral("\">"),
        QStringLiteral("<META name=\"Keywords\" content=\"pictures, slides\">"),
    };
  };
  QStringList names, titles;
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    // Without a caption the page is titled with the slide's file name as
    // the author knows it, whatever name its copy has.
    const QString title = s.Caption.isEmpty() ? BareName(SlidePath(job, s)) : s.Caption;
    QStringList L;
    L << QStringLiteral("<HTML>") << QStringLiteral("<HEAD><Title>") + siteHeading + QStringLiteral("</TITLE>");
    StylesheetLine(job, images, L, h);
    L << metas(false) << S.Head << QStringLiteral("</HEAD>");
    if (!S.IgnoreBody) L << body;
    L << S.Before;
    L << QStringLiteral("<H1 align=\"center\">") + HtmlEscape(title) + QStringLiteral("</h1>");
    L << QStringLiteral("<P align=\"center\">")
      << QStringLiteral("<IMG src=\"") + UrlAttr(PictureReference(S, s.FileName)) + QStringLiteral("\" border=0>")
      << QStringLiteral("</P>");
    const QString back = i == 0 ? indexName : pageName(job.Slides[size_t(i - 1)]);
    QString nav = QStringLiteral("<P align=\"center\"><a href=\"") + UrlAttr(back) + QStringLiteral("\">Back</a> &nbsp;");
    if (i < n - 1)
      nav += QStringLiteral("<a href=\"") + UrlAttr(pageName(job.Slides[size_t(i + 1)])) +
             QStringLiteral("\">Next</a> &nbsp; <a href=\"") + UrlAttr(indexName) + QStringLiteral("\">Index</a></P>");
    else
      nav += QStringLiteral("&nbsp; <a href=\"") + UrlAttr(indexName) + QStringLiteral("\">Index</a></P>");
    L << nav << S.After;
    if (!S.IgnoreBody) L << QStringLiteral("</BODY>");
    L << QStringLiteral("</HTML>");
    const QString name = pageName(s);
    std::optional<QString> target = IsPlainFileName(name) ? ConfinedJoin(out, name) : std::nullopt;
    if (!target) throw THtmlExportError(QStringLiteral("Cannot create file \"%1\"").arg(name));
    SavePage(L, *target);
    Log(h, QStringLiteral("Creating File - ") + name);
    names << name;
    titles << title;
  }
  QStringList L;
  L << QStringLiteral("<HTML>") << QStringLiteral("<HEAD><Title>") + siteHeading + QStringLiteral("</TITLE>");
  StylesheetLine(job, images, L, h);
  L << metas(true) << S.Head << QStringLiteral("</HEAD>");
  if (!S.IgnoreBody) L << body;
  L << S.Before;
  L << QStringLiteral("<H1 align=\"center\">") + indexHeading + QStringLiteral("</h1>");
  L << QStringLiteral("<P align=\"center\">") + HtmlEscape(showCaption) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\">Slide Show By ") + HtmlEscape(author) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\">") + HtmlEscape(owner) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\"><a href=\"") + Attr(site) + QStringLiteral("\">") + HtmlEscape(author) +
           QStringLiteral("'s Web Site</p>");
  L << QStringLiteral("<ol>");
  for (int i = 0; i < names.size(); ++i)
    L << QStringLiteral("<li><a href=\"") + UrlAttr(names[i]) + QStringLiteral("\">") + HtmlEscape(titles[i]) +
             QStringLiteral("</li>");
  L << QStringLiteral("</OL>") << S.After;
  if (!S.IgnoreBody) L << QStringLiteral("</BODY>");
  L << QStringLiteral("</HTML>");
  SaveIndexPage(L, page, h);
  Log(h, QStringLiteral("Index Page Ctreated"));
  const bool ok = QFileInfo(page).isFile();
  if (ok) LogEnd(h, QStringLiteral("Simple HTML Gallery Created"));
  return ok;
}

// ---------------------------------------------------------------- type 2

bool ExportConveyorBelt(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                        THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  const THtmlExportSettings& S = job.S;
  if (outDir.isEmpty()) throw THtmlExportError(QStringLiteral("Please select an output directory"));
  Prepared p;
  p.out = Folder(outDir);
  p.images = SubFolder(p.out, S.ImageSub);
  SubFolder(p.out, S.ThumbSub);
  MakeFolders(outDir);
  Log(h, QStringLiteral("Copying Files To Output Directory"));
  MakeThumbnails(job, p.out, S.Scale, h);
  MakeFolders(p.images);
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    Log(h, QStringLiteral("Copying File ") + s.FileName);
    CopyInto(h, SlidePath(job, s), p.images, s.FileName);
    SetMax(h, n - 1);
    SetPos(h, i);
  }
  QStringList L;
  L << QStringLiteral("<HTML><HEAD>") << kCharset << QStringLiteral("<TITLE>") + S.Heading + QStringLiteral("</TITLE>");
  StylesheetLine(job, p.images, L, h);
  L << S.Head << QStringLiteral("</HEAD>");
  if (!S.IgnoreBody) L << BodyLine(S, QStringLiteral(" onload=\"scrollIt();\""));
  L << S.Before;
  L << QStringLiteral("<h2 align=\"center\">") + S.Heading + QStringLiteral("</h2>");
  L << QStringLiteral("<script language=\"JavaScript1.2\">") << QStringLiteral("<!--") << QString()
    << QStringLiteral("/*") << QStringLiteral("Conveyor belt slideshow script-")
    << QStringLiteral("Written for Movra Quindle, a program from Orbenware.")
    << QStringLiteral("You may reuse and change it freely.") << QStringLiteral("*/") << QString() << QString()
    << QStringLiteral("//Specify the sliders width (in pixels)") << QStringLiteral("var sliderwidth=800")
    << QStringLiteral("//Specify the sliders height (in pixels, pertains only to NS)")
    << QStringLiteral("var sliderheight=%1").arg(S.THeight)
    << QStringLiteral("//Specify the sliders scroll speed (larger is faster)") << QStringLiteral("var slidespeed=4")
    << QString() << QStringLiteral("//Specify the sliders images") << QStringLiteral("var leftrightslide=new Array()")
    << QStringLiteral("var finalslide=''");
  Log(h, QStringLiteral("Creating Slide Show"));
  Pump(h);
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    L << QStringLiteral("leftrightslide[%1]='<a href=\"").arg(i) + JsEscape(UrlAttr(PictureReference(S, s.FileName))) +
             QStringLiteral("\"><img src=\"") + JsEscape(UrlAttr(ThumbnailReference(S, s.FileName))) +
             QStringLiteral("\" border=0></a>'");
  }
  L << QStringLiteral("///////do NOT edit pass this line////////////////////////////////////") << QString()
    << PageResource("conveyor.js")
    << QStringLiteral("//-->") << QStringLiteral("</script>") << QString() << QStringLiteral("<center>")
    << QStringLiteral("<ilayer width=&{sliderwidth}; height=&{sliderheight}; name=\"ns_slider01\" visibility=hide>")
    << QStringLiteral("<layer name=\"ns_slider02\" onMouseover=\"slidespeed=0;\" onMouseout=\"slidespeed=copyspeed\"></layer>")
    << QStringLiteral("</ilayer>") << QStringLiteral("</center>");
  PageEnd(job, L);
  return Finish(L, page, 2, h);
}

// ---------------------------------------------------------------- type 3

bool ExportDropIn(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir, THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  const THtmlExportSettings& S = job.S;
  const Prepared p = Prepare(job, outDir, false, h);
  QStringList L = PageStart(job, p, {}, QString(), h);
  L << StandardHeading(S);
  L << QStringLiteral("<p align=\"center\">") << QStringLiteral("<script language=\"JavaScript1.2\">") << QString()
    << QStringLiteral("// Drop-in slide show script,")
    << QStringLiteral("// written for Movra Quindle, a program from Orbenware.")
    << QStringLiteral("// You may reuse and change it freely.") << QString(51, u' ')
    << QStringLiteral("var slideshow_width=%1").arg(S.TWidth)
    << QStringLiteral("var slideshow_height=%1").arg(S.THeight)
    << QStringLiteral("var pause=3000 //SET PAUSE BETWEEN SLIDE (2000=2 seconds)") << QString()
    << QStringLiteral("var dropimages=new Array()")
    << QStringLiteral("//SET IMAGE PATHS. Extend or contract array as needed");
  const int n = int(job.Slides.size());
  SetMax(h, n - 1);
  Log(h, QStringLiteral("Writing Output File"));
  for (int i = 0; i < n; ++i) {
    const QString ref = ThumbnailReference(S, job.Slides[size_t(i)].FileName);
    Log(h, QStringLiteral("Processing ") + ref);
    L << QStringLiteral("dropimages[%1]=\"").arg(i) + JsEscape(UrlReference(ref)) + u'"';
  }
  L << QString() << QStringLiteral("var droplinks=new Array()")
    << QStringLiteral("//SET IMAGE URLs. Extend or contract array as needed");
  for (int i = 0; i < n; ++i)
    L << QStringLiteral("droplinks[%1]=\"").arg(i) +
             JsEscape(UrlReference(PictureReference(S, job.Slides[size_t(i)].FileName))) +
             u'"';
  L << QStringLiteral("////NO need to edit beyond here/////////////") << QString()
    << PageResource("dropin.js")
    << QStringLiteral("</script>") << QStringLiteral("</p>") << QString();
  PageEnd(job, L);
  return Finish(L, page, 3, h);
}

// ---------------------------------------------------------------- type 6

bool ExportRandomTransition(const THtmlExportJob& given, const QString& pageGiven, const QString& outDir,
                            THtmlExportHooks& h) {
  QString page = pageGiven;
  const THtmlExportJob job = WithExportNames(given, page, outDir, h, true, false);
  const THtmlExportSettings& S = job.S;
  const Prepared p = Prepare(job, outDir, false, h);
  const int n = int(job.Slides.size());
  QStringList head;
  head << QStringLiteral("<script language=\"JavaScript1.1\">") << QStringLiteral("/*")
       << QStringLiteral("DHTML slideshow script-")
       << QStringLiteral("Written for Movra Quindle, a program from Orbenware.")
       << QStringLiteral("You may reuse and change it freely.") << QStringLiteral("*/") << QString()
       << QStringLiteral("var photos=new Array()") << QStringLiteral("var photoslink=new Array()")
       << QStringLiteral("var which=0") << QString()
       << QStringLiteral("//define images. You can have as many as you want. Images MUST be of the same dimensions (for NS's sake)");
  for (int i = 0; i < n; ++i)
    head << QStringLiteral("photos[%1]=\"").arg(i) +
                JsEscape(UrlReference(ThumbnailReference(S, job.Slides[size_t(i)].FileName))) +
                u'"';
  head << QString() << QStringLiteral("//Specify whether images should be linked or not (1=linked)")
       << QStringLiteral("var linkornot=1") << QString();
  for (int i = 0; i < n; ++i)
    head << QStringLiteral("photoslink[%1]=\"").arg(i) +
                JsEscape(UrlReference(PictureReference(S, job.Slides[size_t(i)].FileName))) + u'"';
  head << QStringLiteral("//do NOT edit pass this line") << QString()
       << PageResource("random.js")
       << QStringLiteral("</script>");
  QStringList L = PageStart(job, p, head, QString(), h);
  L << StandardHeading(S);
  SetMax(h, n - 1);
  Log(h, QStringLiteral("Writing Output File"));
  L << QStringLiteral("<center><table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" align=\"center\">")
    << QStringLiteral("  <tr>") << QStringLiteral("    <td width=\"100%\" colspan=\"2\" height=\"22\"><center>")
    << QStringLiteral("<script>")
    << PageResource("random-show.js") << QStringLiteral("</script>")
    << QStringLiteral("</center></td>") << QStringLiteral("  </tr>") << QStringLiteral("  <tr>")
    << QStringLiteral("    <td width=\"50%\" height=\"21\"><p align=\"left\"><a href=\"#\" onClick=\"backward();return false\">Previous Slide</a></td>")
    << QStringLiteral("    <td width=\"50%\" height=\"21\"><p align=\"right\"><a href=\"#\" onClick=\"forward();return false\">Next Slide</a></td>")
    << QStringLiteral("  </tr>") << QStringLiteral("</table></center>") << QString()
    << QStringLiteral("<p align=\"center\"><font face=\"Arial\" size=\"-2\">Free DHTML scripts provided by<br>")
    << QStringLiteral("Orbenware, written for <b>Movra Quindle</b></font></p>")
    << QStringLiteral("<p>&nbsp;</p>");
  PageEnd(job, L);
  return Finish(L, page, 6, h);
}

bool RunExport(int type, const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h) {
  switch (type) {
    case 0: return ExportThumbnailGallery(job, page, outDir, h);
    case 2: return ExportConveyorBelt(job, page, outDir, h);
    case 3: return ExportDropIn(job, page, outDir, h);
    case 4: return ExportFadingThumbnails(job, page, outDir, h);
    case 5: return ExportPopupGallery(job, page, outDir, h);
    case 6: return ExportRandomTransition(job, page, outDir, h);
    default: return ExportLinkedGallery(job, page, outDir, h);
  }
}

}  // namespace mq
