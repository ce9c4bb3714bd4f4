#include "htmlexport/HtmlExport.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/BigIni.h"
#include "platform/FileOps.h"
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

void MakeFolder(const QString& folder) { QDir().mkpath(folder); }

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

// Copies a file into a folder under its bare name, replacing; failures are
// left out silently.
void CopyInto(const QString& src, const QString& folder) {
  const QString name = BareName(src);
  if (!IsPlainFileName(name)) return;
  std::optional<QString> dst = ConfinedJoin(folder, name);
  if (!dst || !QFileInfo(src).isFile()) return;
  if (SameFile(src, *dst)) return;
  CopyFileAtomic(src, *dst);
}

QString SlidePath(const THtmlExportJob& job, const TExportSlide& s) {
  const QString name = BareName(s.FileName);
  const QString found = FindFileCI(job.WorkingDir, name);
  return found.isEmpty() ? job.WorkingDir + name : found;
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

bool Finish(const QStringList& lines, const QString& page, int type, THtmlExportHooks& h) {
  Log(h, QStringLiteral("Saving File"));
  SavePage(lines, page);
  SetPos(h, 0);
  Log(h, QStringLiteral("Finished"));
  const bool ok = QFileInfo(page).isFile();
  if (ok) Log(h, CompletionMessage(type));
  return ok;
}

QString Attr(const QString& s) { return HtmlEscape(s); }

// The stylesheet copy and line of the page head.
void StylesheetLine(const THtmlExportJob& job, const QString& imageFolder, QStringList& out) {
  if (job.S.CSS.isEmpty()) return;
  CopyInto(job.S.CSS, imageFolder);
  const QString name = BareName(job.S.CSS);
  const QString ref = job.S.ImageSub.isEmpty() ? name : job.S.ImageSub + u'/' + name;
  out << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + Attr(ref) + QStringLiteral("\">");
}

QString BodyLine(const THtmlExportSettings& s, const QString& extra) {
  return QStringLiteral("<BODY TEXT=\"") + Attr(s.ForeColor) + QStringLiteral("\" BGCOLOR=\"") + Attr(s.BGColor) +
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
  if (h.MakeThumbnails) h.MakeThumbnails(p.out, scale);
  MakeFolder(p.images);
  Log(h, QStringLiteral("Making Filelist"));
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    Log(h, QStringLiteral("Copying File ") + s.FileName);
    CopyInto(SlidePath(job, s), p.images);
    SetMax(h, n - 1);
    SetPos(h, i);
    Pump(h);
  }
  return p;
}

QStringList PageStart(const THtmlExportJob& job, const Prepared& p, const QStringList& typeHead,
                      const QString& bodyExtra) {
  QStringList L;
  L << QStringLiteral("<HTML><HEAD>");
  L << QStringLiteral("<TITLE>") + HtmlEscape(job.S.Heading) + QStringLiteral("</TITLE>");
  StylesheetLine(job, p.images, L);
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
  return QStringLiteral("<h1 align=center>") + HtmlEscape(s.Heading) + QStringLiteral("</h1>");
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
  return {opening,
          QStringLiteral("var fadeElement=null, fadeTimer=null;"),
          QStringLiteral("function setOpacity(el, v){ if (el.filters && el.filters.alpha) el.filters.alpha.opacity=v;"
                         " el.style.opacity=v/100; el.fadeLevel=v; }"),
          QStringLiteral("function high(el){ fadeElement=el; if (fadeTimer) clearInterval(fadeTimer);"
                         " fadeTimer=setInterval(function(){highlightit(fadeElement)},25); }"),
          QStringLiteral("function highlightit(el){ var v=(el.fadeLevel==null)?50:el.fadeLevel;"
                         " if (v<100) setOpacity(el, Math.min(100, v+5));"
                         " else if (fadeTimer) { clearInterval(fadeTimer); fadeTimer=null; } }"),
          QStringLiteral("function low(el){ if (fadeTimer) { clearInterval(fadeTimer); fadeTimer=null; }"
                         " setOpacity(el, 50); }"),
          QStringLiteral("</SCRIPT>")};
}

}  // namespace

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

THtmlExportSettings ReadHtmlExportSettings(const TBigIniFile& ini) {
  THtmlExportSettings s;
  s.ImageSub = ini.ReadString(kH, QStringLiteral("ImageSub"), QString());
  s.ThumbSub = ini.ReadString(kH, QStringLiteral("ThumbSub"), QString());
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

QString ThumbnailFolder(const QString& outputFolder, const QString& thumbSub) {
  const QString out = Folder(outputFolder);
  if (thumbSub.isEmpty()) return out;
  std::optional<QString> p = ConfinedJoin(out, thumbSub);
  return p ? Folder(*p) : QString();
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

bool ExportThumbnailGallery(const THtmlExportJob& job, const QString& page, const QString& outDir,
                            THtmlExportHooks& h) {
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  QStringList L = PageStart(job, p, {}, QString());
  L << StandardHeading(job.S);
  SetMax(h, int(job.Slides.size()) - 1);
  Log(h, QStringLiteral("Writing Output File"));
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    return QStringLiteral("<a href=\"") + Attr(PictureReference(job.S, s.FileName)) + QStringLiteral("\"><IMG SRC=\"") +
           Attr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 0, h);
}

// ---------------------------------------------------------------- type 4

bool ExportFadingThumbnails(const THtmlExportJob& job, const QString& page, const QString& outDir,
                            THtmlExportHooks& h) {
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  QStringList head = FadeScript(QStringLiteral("     <SCRIPT language=JavaScript1.2>"));
  head << QString() << QStringLiteral("<STYLE type=text/css>#im {") << QStringLiteral("\tFILTER: alpha(opacity=50)")
       << QStringLiteral("\topacity: 0.5") << QStringLiteral("}") << QStringLiteral("</STYLE>") << QString();
  head << FadeScript(QStringLiteral("<SCRIPT language=JavaScript1.2>"));
  QStringList L = PageStart(
      job, p, head,
      QStringLiteral(" onload=\"javascript:{if(parent.frames[0]&&parent.frames['nav'].Go)parent.frames['nav'].Go()}\""));
  L << StandardHeading(job.S);
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    return QStringLiteral("<a href=\"") + Attr(PictureReference(job.S, s.FileName)) +
           QStringLiteral("\"><IMG id=im onmouseover=high(this) onmouseout=low(this) SRC=\"") +
           Attr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 4, h);
}

// ---------------------------------------------------------------- type 5

bool ExportPopupGallery(const THtmlExportJob& job, const QString& page, const QString& outDir,
                        THtmlExportHooks& h) {
  RegisterPictureFormats();
  std::function<QSize(const QString&)> measure = h.MeasurePicture;
  if (!measure)
    measure = [](const QString& path) {
      QImage img = LoadPicture(path);
      return img.isNull() ? QSize() : img.size();
    };
  const Prepared p = Prepare(job, outDir, job.S.Scale, h);
  const QStringList head = {
      QStringLiteral("<SCRIPT language=\"JavaScript\">"),
      QStringLiteral("function escapeHtml(t){ return String(t).replace(/&/g,'&amp;').replace(/</g,'&lt;')"
                     ".replace(/>/g,'&gt;').replace(/\"/g,'&quot;').replace(/'/g,'&#39;'); }"),
      QStringLiteral("function openPictureWindow(imageName,imageWidth,imageHeight) {"),
      QStringLiteral("  newWindow=window.open(\"\",\"newWindow\",\"width=\"+imageWidth+\",height=\"+imageHeight);"),
      QStringLiteral("  newWindow.document.open();"),
      QStringLiteral("  newWindow.document.write('<html><title>'+escapeHtml(imageName)+'</title><body bgcolor=\"") +
          JsEscape(HtmlEscape(job.S.BGColor)) +
          QStringLiteral("\" LEFTMARGIN=\"0\" TOPMARGIN=\"0\" MARGINHEIGHT=\"0\" MARGINWIDTH=\"0\" "
                         "onBlur=\"self.close()\">');"),
      QStringLiteral("  newWindow.document.write('<p align=\"center\"><img src=\"'+escapeHtml(imageName)+'\" "
                     "width='+imageWidth+' height='+imageHeight+'></p>');"),
      QStringLiteral("  newWindow.document.write('</body></html>');"),
      QStringLiteral("  newWindow.document.close();"),
      QStringLiteral("  newWindow.focus();"),
      QStringLiteral("}"),
      QStringLiteral("// end dHTML SlideShow Script"),
      QStringLiteral("</SCRIPT>"),
  };
  QStringList L = PageStart(job, p, head, QString());
  L << StandardHeading(job.S);
  SetMax(h, int(job.Slides.size()) - 1);
  Log(h, QStringLiteral("Writing Output File"));
  ThumbTable(job, L, h, [&](const TExportSlide& s) {
    int w = 640, ht = 480;
    const QString file = FindFileCI(job.WorkingDir, BareName(s.FileName));
    if (!file.isEmpty()) {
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
    const QString call = QStringLiteral("javascript:openPictureWindow('") +
                         JsEscape(PictureReference(job.S, s.FileName)) + QStringLiteral("',%1,%2);").arg(w).arg(ht);
    return QStringLiteral("<a href=\"") + call + QStringLiteral("\"><IMG SRC=\"") +
           Attr(ThumbnailReference(job.S, s.FileName)) + CaptionTail(s);
  });
  PageEnd(job, L);
  return Finish(L, page, 5, h);
}

// ---------------------------------------------------------------- type 1

bool ExportLinkedGallery(const THtmlExportJob& job, const QString& page, const QString& outDir,
                         THtmlExportHooks& h) {
  if (job.ProjectFileName.isEmpty()) return false;
  if (outDir.isEmpty()) throw THtmlExportError(QStringLiteral("Please select an output directory"));
  const THtmlExportSettings& S = job.S;
  TBigIniFile opts;
  const QString optsFile = FindFileCI(job.WorkingDir, QStringLiteral("Project.ini"));
  if (!optsFile.isEmpty()) {
    opts.SetFileName(optsFile);
    opts.Reload();
  }
  const QString O = QStringLiteral("O");
  const QString siteHeading = opts.ReadString(kH, QStringLiteral("Heading"), S.Heading);
  const QString description = opts.ReadString(O, QStringLiteral("BookTitle"), QStringLiteral("None"));
  const QString indexHeading = opts.ReadString(O, QStringLiteral("BookTitle"), S.Heading);
  const QString showCaption = opts.ReadString(O, QStringLiteral("Caption"), QStringLiteral("Untitled"));
  const QString author = opts.ReadString(O, QStringLiteral("BookAuthor"), QStringLiteral("Anonymous"));
  const QString owner = opts.ReadString(O, QStringLiteral("CopyrightOwner"), QString());
  const QString site = opts.ReadString(O, QStringLiteral("OwnerWebSite"), QStringLiteral("Unknown"));

  const QString out = Folder(outDir);
  const QString images = SubFolder(out, S.ImageSub);
  MakeFolder(images);
  for (const TExportSlide& s : job.Slides) CopyInto(SlidePath(job, s), images);

  const QString indexName = BareName(page);
  auto pageName = [](const TExportSlide& s) { return ChangeFileExt(BareName(s.FileName), QStringLiteral(".html")); };
  const QString body = BodyLine(S, QStringLiteral(" background=\"\""));
  auto metas = [&](bool small) {
    const QString m = small ? QStringLiteral("meta") : QStringLiteral("META");
    return QStringList{
        QStringLiteral("<%1 http-equiv=\"Co1ntent-Language\" content=\"en-us\">").arg(m),
        QStringLiteral("<%1 http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">").arg(m),
        QStringLiteral("<META name=\"generator\" content=\"Movra Quindle\">"),
        QStringLiteral("<META name=\"Description\" content=\"") + Attr(description) + QStringLiteral("\">"),
        QStringLiteral("<META name=\"Keywords\" content=\"pictures, slides\">"),
    };
  };
  QStringList names, titles;
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    const QString title = s.Caption.isEmpty() ? BareName(s.FileName) : s.Caption;
    QStringList L;
    L << QStringLiteral("<HTML>") << QStringLiteral("<HEAD><Title>") + HtmlEscape(siteHeading) + QStringLiteral("</TITLE>");
    StylesheetLine(job, images, L);
    L << metas(false) << S.Head << QStringLiteral("</HEAD>");
    if (!S.IgnoreBody) L << body;
    L << S.Before;
    L << QStringLiteral("<H1 align=\"center\">") + HtmlEscape(title) + QStringLiteral("</h1>");
    L << QStringLiteral("<P align=\"center\">")
      << QStringLiteral("<IMG src=\"") + Attr(PictureReference(S, s.FileName)) + QStringLiteral("\" border=0>")
      << QStringLiteral("</P>");
    const QString back = i == 0 ? indexName : pageName(job.Slides[size_t(i - 1)]);
    QString nav = QStringLiteral("<P align=\"center\"><a href=\"") + Attr(back) + QStringLiteral("\">Back</a> &nbsp;");
    if (i < n - 1)
      nav += QStringLiteral("<a href=\"") + Attr(pageName(job.Slides[size_t(i + 1)])) +
             QStringLiteral("\">Next</a> &nbsp; <a href=\"") + Attr(indexName) + QStringLiteral("\">Index</a></P>");
    else
      nav += QStringLiteral("&nbsp; <a href=\"") + Attr(indexName) + QStringLiteral("\">Index</a></P>");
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
  L << QStringLiteral("<HTML>") << QStringLiteral("<HEAD><Title>") + HtmlEscape(siteHeading) + QStringLiteral("</TITLE>");
  StylesheetLine(job, images, L);
  L << metas(true) << S.Head << QStringLiteral("</HEAD>");
  if (!S.IgnoreBody) L << body;
  L << S.Before;
  L << QStringLiteral("<H1 align=\"center\">") + HtmlEscape(indexHeading) + QStringLiteral("</h1>");
  L << QStringLiteral("<P align=\"center\">") + HtmlEscape(showCaption) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\">Slide Show By ") + HtmlEscape(author) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\">") + HtmlEscape(owner) + QStringLiteral("</p>");
  L << QStringLiteral("<P align=\"center\"><a href=\"") + Attr(site) + QStringLiteral("\">") + HtmlEscape(author) +
           QStringLiteral("'s Web Site</p>");
  L << QStringLiteral("<ol>");
  for (int i = 0; i < names.size(); ++i)
    L << QStringLiteral("<li><a href=\"") + Attr(names[i]) + QStringLiteral("\">") + HtmlEscape(titles[i]) +
             QStringLiteral("</li>");
  L << QStringLiteral("</OL>") << S.After;
  if (!S.IgnoreBody) L << QStringLiteral("</BODY>");
  L << QStringLiteral("</HTML>");
  SavePage(L, page);
  Log(h, QStringLiteral("Index Page Ctreated"));
  const bool ok = QFileInfo(page).isFile();
  if (ok) Log(h, QStringLiteral("Simple HTML Gallery Created"));
  return ok;
}

// ---------------------------------------------------------------- type 2

bool ExportConveyorBelt(const THtmlExportJob& job, const QString& page, const QString& outDir,
                        THtmlExportHooks& h) {
  const THtmlExportSettings& S = job.S;
  if (outDir.isEmpty()) throw THtmlExportError(QStringLiteral("Please select an output directory"));
  Prepared p;
  p.out = Folder(outDir);
  p.images = SubFolder(p.out, S.ImageSub);
  SubFolder(p.out, S.ThumbSub);
  MakeFolder(outDir);
  Log(h, QStringLiteral("Copying Files To Output Directory"));
  if (h.MakeThumbnails) h.MakeThumbnails(p.out, S.Scale);
  MakeFolder(p.images);
  const int n = int(job.Slides.size());
  for (int i = 0; i < n; ++i) {
    const TExportSlide& s = job.Slides[size_t(i)];
    Log(h, QStringLiteral("Copying File ") + s.FileName);
    CopyInto(SlidePath(job, s), p.images);
    SetMax(h, n - 1);
    SetPos(h, i);
  }
  QStringList L;
  L << QStringLiteral("<HTML><HEAD>") << QStringLiteral("<TITLE>") + HtmlEscape(S.Heading) + QStringLiteral("</TITLE>");
  StylesheetLine(job, p.images, L);
  L << S.Head << QStringLiteral("</HEAD>");
  if (!S.IgnoreBody) L << BodyLine(S, QStringLiteral(" onload=\"scrollIt();\""));
  L << S.Before;
  L << QStringLiteral("<h2 align=\"center\">") + HtmlEscape(S.Heading) + QStringLiteral("</h2>");
  L << QStringLiteral("<script language=\"JavaScript1.2\">") << QStringLiteral("<!--") << QString()
    << QStringLiteral("/*") << QStringLiteral("Conveyor belt slideshow script-")
    << QStringLiteral("Adapted from the freely shared scripts of the DHTML script archives.")
    << QStringLiteral("Keep this notice when you reuse the script.") << QStringLiteral("*/") << QString() << QString()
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
    L << QStringLiteral("leftrightslide[%1]='<a href=\"").arg(i) + JsEscape(Attr(PictureReference(S, s.FileName))) +
             QStringLiteral("\"><img src=\"") + JsEscape(Attr(ThumbnailReference(S, s.FileName))) +
             QStringLiteral("\" border=0></a>'");
  }
  L << QStringLiteral("///////do NOT edit pass this line////////////////////////////////////") << QString()
    << QStringLiteral("var copyspeed=slidespeed")
    << QStringLiteral("for (var i=0;i<leftrightslide.length;i++) finalslide=finalslide+leftrightslide[i]+'&nbsp;&nbsp;'")
    << QStringLiteral("var iedom=document.all||document.getElementById")
    << QStringLiteral("var actualwidth=''")
    << QStringLiteral("var cross_slide, ns_slide")
    << QStringLiteral("if (document.all)")
    << QStringLiteral("document.write('<marquee id=\"ieslider\" scrollAmount=0 style=\"width:'+sliderwidth+'px\">'+finalslide+'</marquee>')")
    << QStringLiteral("function regenerate(){ window.location.reload() }")
    << QStringLiteral("function regenerate2(){")
    << QStringLiteral("  if (document.layers){ document.ns_slider01.visibility=\"show\"; setTimeout(\"window.onresize=regenerate\",450); intializeleftrightslide() }")
    << QStringLiteral("  if (document.all){ var m=document.all.ieslider; m.scrollAmount=slidespeed;")
    << QStringLiteral("    m.onmouseover=function(){ m.scrollAmount=0 };")
    << QStringLiteral("    m.onmouseout=function(){ if (document.readyState==\"complete\") m.scrollAmount=slidespeed } }")
    << QStringLiteral("}")
    << QStringLiteral("function scrollIt(){}")
    << QStringLiteral("function intializeleftrightslide(){")
    << QStringLiteral("  document.ns_slider01.document.ns_slider02.document.write('<nobr>'+finalslide+'</nobr>')")
    << QStringLiteral("  document.ns_slider01.document.ns_slider02.document.close()")
    << QStringLiteral("  actualwidth=document.ns_slider01.document.ns_slider02.document.width")
    << QStringLiteral("  ns_slide=document.ns_slider01.document.ns_slider02")
    << QStringLiteral("  ns_slide.left=sliderwidth")
    << QStringLiteral("  setInterval(\"scrollslide()\",100)")
    << QStringLiteral("}")
    << QStringLiteral("function scrollslide(){")
    << QStringLiteral("  if (ns_slide.left>(actualwidth*(-1)+8)) ns_slide.left-=slidespeed")
    << QStringLiteral("  else ns_slide.left=sliderwidth")
    << QStringLiteral("}")
    << QStringLiteral("window.onload=regenerate2")
    << QStringLiteral("//-->") << QStringLiteral("</script>") << QString() << QStringLiteral("<center>")
    << QStringLiteral("<ilayer width=&{sliderwidth}; height=&{sliderheight}; name=\"ns_slider01\" visibility=hide>")
    << QStringLiteral("<layer name=\"ns_slider02\" onMouseover=\"slidespeed=0;\" onMouseout=\"slidespeed=copyspeed\"></layer>")
    << QStringLiteral("</ilayer>") << QStringLiteral("</center>");
  PageEnd(job, L);
  return Finish(L, page, 2, h);
}

// ---------------------------------------------------------------- type 3

bool ExportDropIn(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h) {
  const THtmlExportSettings& S = job.S;
  const Prepared p = Prepare(job, outDir, false, h);
  QStringList L = PageStart(job, p, {}, QString());
  L << StandardHeading(S);
  L << QStringLiteral("<p align=\"center\">") << QStringLiteral("<script language=\"JavaScript1.2\">") << QString()
    << QStringLiteral("// Drop-in slide show script,")
    << QStringLiteral("// adapted from the freely shared scripts of the DHTML script archives.")
    << QStringLiteral("// Keep this notice when you reuse the script.") << QString(51, u' ')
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
    L << QStringLiteral("dropimages[%1]=\"").arg(i) + JsEscape(ref) + u'"';
  }
  L << QString() << QStringLiteral("var droplinks=new Array()")
    << QStringLiteral("//SET IMAGE URLs. Extend or contract array as needed");
  for (int i = 0; i < n; ++i)
    L << QStringLiteral("droplinks[%1]=\"").arg(i) + JsEscape(PictureReference(S, job.Slides[size_t(i)].FileName)) +
             u'"';
  L << QStringLiteral("////NO need to edit beyond here/////////////") << QString()
    << QStringLiteral("var preloadedimages=new Array()")
    << QStringLiteral("for (var p=0;p<dropimages.length;p++){ preloadedimages[p]=new Image(); preloadedimages[p].src=dropimages[p] }")
    << QStringLiteral("var ie4=document.all")
    << QStringLiteral("var dom=document.getElementById&&navigator.userAgent.indexOf(\"Opera\")==-1")
    << QStringLiteral("if (window.opera) { ie4=false; dom=false }")
    << QStringLiteral("var curpos=10, degree=10, curcanvas=\"canvas0\", curimageindex=0, nextimageindex=1, dropslide")
    << QStringLiteral("function fillCanvas(c, i){")
    << QStringLiteral("  while (c.firstChild) c.removeChild(c.firstChild)")
    << QStringLiteral("  if (i>=dropimages.length) return")
    << QStringLiteral("  var a=document.createElement('a'); a.href=droplinks[i]")
    << QStringLiteral("  var im=document.createElement('img'); im.src=dropimages[i]; im.border=0")
    << QStringLiteral("  a.appendChild(im); c.appendChild(a)")
    << QStringLiteral("}")
    << QStringLiteral("if (ie4||dom){")
    << QStringLiteral("  document.write('<div style=\"position:relative;width:'+slideshow_width+'px;height:'+slideshow_height+'px;overflow:hidden\">')")
    << QStringLiteral("  document.write('<div id=\"canvas0\" style=\"position:absolute;width:'+slideshow_width+'px;height:'+slideshow_height+'px;top:'+(-slideshow_height)+'px;left:0px\"></div>')")
    << QStringLiteral("  document.write('<div id=\"canvas1\" style=\"position:absolute;width:'+slideshow_width+'px;height:'+slideshow_height+'px;top:'+(-slideshow_height)+'px;left:0px\"></div>')")
    << QStringLiteral("  document.write('</div>')")
    << QStringLiteral("} else {")
    << QStringLiteral("  document.write('<a href=\"javascript:rotatelink()\"><img name=\"defaultslide\" border=0></a>')")
    << QStringLiteral("  if (dropimages.length) document.images.defaultslide.src=dropimages[0]")
    << QStringLiteral("  curimageindex=0")
    << QStringLiteral("}")
    << QStringLiteral("function el(id){ return document.getElementById?document.getElementById(id):document.all[id] }")
    << QStringLiteral("function movepic(){")
    << QStringLiteral("  if (curpos<0){ curpos=Math.min(curpos+degree,0); tempobj.style.top=curpos+'px' }")
    << QStringLiteral("  else { clearInterval(dropslide)")
    << QStringLiteral("    nextcanvas=(curcanvas==\"canvas0\")?\"canvas0\":\"canvas1\"")
    << QStringLiteral("    fillCanvas(el(nextcanvas), nextimageindex)")
    << QStringLiteral("    nextimageindex=(nextimageindex<dropimages.length-1)?nextimageindex+1:0")
    << QStringLiteral("    setTimeout(\"rotateimage()\",pause) }")
    << QStringLiteral("}")
    << QStringLiteral("function rotateimage(){")
    << QStringLiteral("  if (!dropimages.length) return")
    << QStringLiteral("  tempobj=el(curcanvas)")
    << QStringLiteral("  curpos=-slideshow_height; tempobj.style.top=curpos+'px'; tempobj.style.zIndex=2")
    << QStringLiteral("  el(curcanvas==\"canvas0\"?\"canvas1\":\"canvas0\").style.zIndex=1")
    << QStringLiteral("  dropslide=setInterval(\"movepic()\",50)")
    << QStringLiteral("  curcanvas=(curcanvas==\"canvas0\")?\"canvas1\":\"canvas0\"")
    << QStringLiteral("}")
    << QStringLiteral("function rotateimage2(){")
    << QStringLiteral("  if (!dropimages.length) return")
    << QStringLiteral("  curimageindex=(curimageindex<dropimages.length-1)?curimageindex+1:0")
    << QStringLiteral("  document.images.defaultslide.src=dropimages[curimageindex]")
    << QStringLiteral("}")
    << QStringLiteral("function rotatelink(){ if (dropimages.length) window.location=droplinks[curimageindex] }")
    << QStringLiteral("function startit(){")
    << QStringLiteral("  if (!dropimages.length) return")
    << QStringLiteral("  fillCanvas(el(curcanvas), 0)")
    << QStringLiteral("  rotateimage()")
    << QStringLiteral("}")
    << QStringLiteral("if (ie4||dom) window.onload=startit")
    << QStringLiteral("else setInterval(\"rotateimage2()\",pause)")
    << QStringLiteral("</script>") << QStringLiteral("</p>") << QString();
  PageEnd(job, L);
  return Finish(L, page, 3, h);
}

// ---------------------------------------------------------------- type 6

bool ExportRandomTransition(const THtmlExportJob& job, const QString& page, const QString& outDir,
                            THtmlExportHooks& h) {
  const THtmlExportSettings& S = job.S;
  const Prepared p = Prepare(job, outDir, false, h);
  const int n = int(job.Slides.size());
  QStringList head;
  head << QStringLiteral("<script language=\"JavaScript1.1\">") << QStringLiteral("/*")
       << QStringLiteral("DHTML slideshow script-")
       << QStringLiteral("Adapted from the freely shared scripts of the DHTML script archives.")
       << QStringLiteral("Keep this notice when you reuse the script.") << QStringLiteral("*/") << QString()
       << QStringLiteral("var photos=new Array()") << QStringLiteral("var photoslink=new Array()")
       << QStringLiteral("var which=0") << QString()
       << QStringLiteral("//define images. You can have as many as you want. Images MUST be of the same dimensions (for NS's sake)");
  for (int i = 0; i < n; ++i)
    head << QStringLiteral("photos[%1]=\"").arg(i) + JsEscape(ThumbnailReference(S, job.Slides[size_t(i)].FileName)) +
                u'"';
  head << QString() << QStringLiteral("//Specify whether images should be linked or not (1=linked)")
       << QStringLiteral("var linkornot=1") << QString();
  for (int i = 0; i < n; ++i)
    head << QStringLiteral("photoslink[%1]=\"").arg(i) +
                JsEscape(PictureReference(S, job.Slides[size_t(i)].FileName)) + u'"';
  head << QStringLiteral("//do NOT edit pass this line") << QString()
       << QStringLiteral("var preloadedimages=new Array()")
       << QStringLiteral("for (var i=0;i<photos.length;i++){ preloadedimages[i]=new Image(); preloadedimages[i].src=photos[i] }")
       << QStringLiteral("function applyeffect(){")
       << QStringLiteral("  if (document.all && photoslider.filters){")
       << QStringLiteral("    photoslider.filters.revealTrans.Transition=Math.floor(Math.random()*23)")
       << QStringLiteral("    photoslider.filters.revealTrans.stop()")
       << QStringLiteral("    photoslider.filters.revealTrans.apply()")
       << QStringLiteral("  }")
       << QStringLiteral("}")
       << QStringLiteral("function playeffect(){ if (document.all && photoslider.filters) photoslider.filters.revealTrans.play() }")
       << QStringLiteral("function keeptrack(){ window.status=\"Image \"+(which+1)+\" of \"+photos.length }")
       << QStringLiteral("function backward(){")
       << QStringLiteral("  if (which>0){ which--; applyeffect(); document.images.photoslider.src=photos[which]; playeffect(); keeptrack() }")
       << QStringLiteral("}")
       << QStringLiteral("function forward(){")
       << QStringLiteral("  if (which<photos.length-1){ which++; applyeffect(); document.images.photoslider.src=photos[which]; playeffect(); keeptrack() }")
       << QStringLiteral("}")
       << QStringLiteral("function transport(){ if (photoslink.length) window.location=photoslink[which] }")
       << QStringLiteral("</script>");
  QStringList L = PageStart(job, p, head, QString());
  L << StandardHeading(S);
  SetMax(h, n - 1);
  Log(h, QStringLiteral("Writing Output File"));
  L << QStringLiteral("<center><table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" align=\"center\">")
    << QStringLiteral("  <tr>") << QStringLiteral("    <td width=\"100%\" colspan=\"2\" height=\"22\"><center>")
    << QStringLiteral("<script>")
    << QStringLiteral("if (linkornot==1) document.write('<a href=\"javascript:transport()\">')")
    << QStringLiteral("document.write('<img name=\"photoslider\" src=\"'+(photos.length?photos[0]:'')+'\" "
                      "style=\"filter:revealTrans(duration=2,transition=23)\" border=0>')")
    << QStringLiteral("if (linkornot==1) document.write('</a>')") << QStringLiteral("</script>")
    << QStringLiteral("</center></td>") << QStringLiteral("  </tr>") << QStringLiteral("  <tr>")
    << QStringLiteral("    <td width=\"50%\" height=\"21\"><p align=\"left\"><a href=\"#\" onClick=\"backward();return false\">Previous Slide</a></td>")
    << QStringLiteral("    <td width=\"50%\" height=\"21\"><p align=\"right\"><a href=\"#\" onClick=\"forward();return false\">Next Slide</a></td>")
    << QStringLiteral("  </tr>") << QStringLiteral("</table></center>") << QString()
    << QStringLiteral("<p align=\"center\"><font face=\"Arial\" size=\"-2\">Free DHTML scripts provided by<br>")
    << QStringLiteral("<a href=\"https://www.example.org/dhtml-scripts/\">the DHTML script archives</a></font></p>")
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
