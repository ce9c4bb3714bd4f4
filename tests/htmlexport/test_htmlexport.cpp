// Settings file and page generation of the web export.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "htmlexport/HtmlExport.h"
#include "htmlexport/ReferenceReader.h"
#include "platform/BigIni.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace mq;
using namespace mqtest;

namespace {

// Every start tag of a page as [tag, {attr: value}], through Python's parser,
// plus the text content, so escaping is judged by an independent reader.
const char* kTagLister = R"PY(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []; self.text = []
    def handle_starttag(self, tag, attrs):
        self.tags.append([tag, {k: (v if v is not None else "") for k, v in attrs}])
    def handle_data(self, d):
        self.text.append(d)
p = P()
p.feed(open(sys.argv[1], encoding="utf-8").read())
print(json.dumps({"tags": p.tags, "text": "".join(p.text)}))
)PY";

// Result of one run of the tag lister: every start tag in page order, each with its attributes as
// a JSON object, plus all text content joined into one string.
struct Parsed {
  std::vector<std::pair<QString, QJsonObject>> tags;
  QString text;
  // Collects the attribute objects of every start tag with this name, in page order. Python's
  // HTMLParser lowercases tag and attribute names, so callers pass "img" or "a" even where the
  // page writes IMG or A.
  std::vector<QJsonObject> all(const QString& tag) const {
    std::vector<QJsonObject> r;
    for (const auto& t : tags)
      if (t.first == tag) r.push_back(t.second);
    return r;
  }
};

// Runs the Python tag lister on a written page. A failed run is recorded by EXPECT_EQ, but the
// test keeps going: unreadable output becomes an empty JSON object, so the result has no tags and
// empty text.
Parsed ParseHtml(const QString& file) {
  const ProcessResult py = RunPython(kTagLister, {file});
  EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(py.out).object();
  Parsed p;
  // Each element of "tags" is a two-item array: the tag name at index 0 and the attribute object
  // at index 1.
  for (const QJsonValue& v : o["tags"].toArray())
    p.tags.emplace_back(v.toArray()[0].toString(), v.toArray()[1].toObject());
  p.text = o["text"].toString();
  return p;
}

// Splits a page into lines and requires every line to end with CRLF, including the last. Splitting
// "a\r\nb\r\n" gives ["a", "b", ""]. The final empty item comes from the trailing CRLF and is
// dropped, leaving ["a", "b"]. An empty file gives an empty list.
QStringList PageLines(const QString& file) {
  const QByteArray data = ReadFile(file);
  EXPECT_TRUE(data.endsWith("\r\n"));
  QStringList l = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
  l.removeLast();
  return l;
}

// A project folder with slide files and an output folder, and hooks that
// record what a generation logs and asks for.
struct Fixture {
  // Owns the temporary folder. Every path below is made inside it with tmp.file.
  TempFolder tmp;
  THtmlExportJob job;
  THtmlExportHooks hooks;
  QStringList log;
  // One entry per MakeThumbnails call: the folder it was handed and the scale flag. Tests use it
  // to count the calls and to check scaling.
  std::vector<std::pair<QString, bool>> thumbCalls;
  // When set, the thumbnail form's part is played: every slide handed to it
  // whose file is there gets "thumbnail of " + the file's bytes under its
  // thumbnail name.
  bool fakeThumbs = false;
  // out is the output folder and page is index.html inside it. The fixture creates neither; the
  // export under test does.
  QString out, page;

  // WorkingDir ends in "/" because slide() and the thumbnail hook join it directly with a file
  // name. ProjectFileName is set because the linked gallery writes nothing without one. The
  // colours and ColCount match the values an empty settings file reads as.
  Fixture() {
    job.WorkingDir = tmp.file("work/");
    QDir().mkpath(job.WorkingDir);
    job.ProjectFileName = tmp.file("show.mqp");
    job.S.BGColor = "White";
    job.S.ForeColor = "Black";
    job.S.ColCount = 5;
    out = tmp.file("out");
    page = tmp.file("out/index.html");
    hooks.Log = [this](const QString& s) { log << s; };
    // Records every call. With fakeThumbs set, it writes one file per slide under ThumbnailFolder
    // plus ThumbnailName. Each file holds the source bytes with a prefix, so a test can read a
    // thumbnail and tell which slide it came from. Slides whose file is missing get no thumbnail.
    hooks.MakeThumbnails = [this](const QString& f, bool scale, const std::vector<TExportSlide>& slides) {
      thumbCalls.emplace_back(f, scale);
      if (!fakeThumbs) return;
      for (const TExportSlide& s : slides)
        if (QFileInfo(s.Path).isFile())
          WriteFile(ThumbnailFolder(f, job.S.ThumbSub) + ThumbnailName(job.S, s.FileName), "thumbnail of " + ReadFile(s.Path));
    };
  }
  // A null data argument (QByteArray()) writes no file but still lists the slide. Tests use this
  // for a slide whose file is missing, and to keep a picture saved earlier under that name. Any
  // non-null data, even empty, is written.
  void slide(const QString& name, const QString& caption = QString(), const QByteArray& data = "data") {
    if (!data.isNull()) WriteFile(job.WorkingDir + name, data);
    job.Slides.push_back({name, caption});
  }
  QStringList lines() const { return PageLines(page); }
};

}  // namespace

// ---------------------------------------------------------------- settings

TEST(HtmlExportSettings, MissingKeysGiveTheStoredDefaults) {
  // An ini with no sections, so every key takes its default.
  TBigIniFile ini;
  const THtmlExportSettings s = ReadHtmlExportSettings(ini);
  EXPECT_EQ(s.ThumbPrefix, "tb_");
  EXPECT_EQ(s.TWidth, 100);
  EXPECT_EQ(s.THeight, 100);
  EXPECT_TRUE(s.Scale);
  EXPECT_EQ(s.TBorder, clBlack);
  EXPECT_EQ(s.ThumbStyle, 10);  // stored default 11 becomes the last style
  EXPECT_EQ(s.BGColor, "White");
  EXPECT_EQ(s.ForeColor, "Black");
  EXPECT_FALSE(s.IgnoreBody);
  EXPECT_EQ(s.Type, 0);
  EXPECT_EQ(s.ColCount, 5);
  EXPECT_TRUE(s.Head.isEmpty() && s.Before.isEmpty() && s.After.isEmpty());
}

// ThumbStyle is clamped to -1..10, so 11 and 40 become 10 and -7 becomes -1. Type keeps 0..6 and
// -1, turns 7 into -1, and reads non-numeric text such as "x" as 0.
TEST(HtmlExportSettings, StoredValuesAreBroughtIntoRange) {
  struct Case {
    const char* style;
    int wantStyle;
    const char* type;
    int wantType;
  } cases[] = {{"11", 10, "6", 6}, {"40", 10, "7", -1}, {"-1", -1, "-1", -1}, {"-7", -1, "0", 0}, {"3", 3, "x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TBigIniFile ini;
    // The section and keys are written in lower and upper case. The values still take effect,
    // including style 3, which differs from the default of 10. So the lookup does not depend on
    // capitals.
    ini.LoadFromText(QStringLiteral("[h]\nthumbstyle=%1\nTYPE=%2\n").arg(c.style, c.type));
    const THtmlExportSettings s = ReadHtmlExportSettings(ini);
    EXPECT_EQ(s.ThumbStyle, c.wantStyle);
    EXPECT_EQ(s.Type, c.wantType);
  }
}

// Colour names are matched regardless of case ("CLNAVY"). The "$" form is read as a hexadecimal
// number, which is how "$00FF0000" equals clBlue. Text that is neither falls back to clBlack.
// Writing back gives the name for named colours and "$00" plus six hex digits for the rest.
TEST(HtmlExportSettings, EffectColourAsText) {
  struct Case {
    const char* text;
    TColor want;
  } cases[] = {{"clRed", clRed},        {"CLNAVY", clNavy},        {"$00FF0000", clBlue}, {"clBtnFace", clBtnFace},
               {"clWindow", clWindow}, {"$00123456", 0x123456}, {"nonsense", clBlack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBigIniFile ini;
    ini.LoadFromText(QStringLiteral("[H]\nTBorder=%1\n").arg(c.text));
    EXPECT_EQ(ReadHtmlExportSettings(ini).TBorder, c.want);
  }
  EXPECT_EQ(HtmlColorToText(clAqua), "clAqua");
  EXPECT_EQ(HtmlColorToText(clBtnFace), "clBtnFace");
  EXPECT_EQ(HtmlColorToText(0x123456), "$00123456");
}

// Round trip through a real file. The key order of the main section is fixed, booleans are written
// as 0/1, TBorder is written as a colour name, and each text block is stored as lines in its own
// section.
TEST(HtmlExportSettings, WritesInOrderAndReadsBack) {
  TempFolder tmp;
  const QString file = tmp.file("HTMLExport.ini");
  THtmlExportSettings s;
  s.ImageSub = "images";
  s.ThumbSub = "thumbs";
  s.OutputFilename = "/x/index.html";
  s.OutputDir = "/x";
  s.TWidth = 200;
  s.Scale = false;
  s.TBorder = clRed;
  s.ThumbStyle = 4;
  s.Type = 3;
  s.Heading = "My <b>pictures</b>";
  s.ColCount = 2;
  s.Head = {"<meta a>", "<meta b>"};
  // The empty first line checks that blank lines survive the round trip rather than being dropped
  // or shifting the rest.
  s.Before = {"", "before"};
  {
    TBigIniFile ini(file);
    WriteHtmlExportSettings(ini, s);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const QString text = QString::fromUtf8(ReadFile(file));
  // Takes the key name from every assignment line in the file, including the numbered lines of the
  // text sections. That is why only the first 17 keys are compared with the expected order.
  QStringList keys;
  for (const QString& l : text.split(u'\n'))
    if (l.contains(u'=')) keys << l.section(u'=', 0, 0).trimmed();
  EXPECT_EQ(keys.mid(0, 17), (QStringList{"ImageSub", "ThumbSub", "OutputFilename", "ThumbPrefix", "TWidth", "THeight",
                                          "TBorder", "ThumbStyle", "Scale", "IgnoreBody", "CSS", "OutputDir", "Type",
                                          "Heading", "BGColor", "ForeColor", "ColCount"}));
  EXPECT_TRUE(text.contains("[HEAD]"));
  EXPECT_TRUE(text.contains("TBorder=clRed"));
  EXPECT_TRUE(text.contains("Scale=0"));
  TBigIniFile back(file);
  back.Reload();
  const THtmlExportSettings r = ReadHtmlExportSettings(back);
  EXPECT_EQ(r.ImageSub, s.ImageSub);
  EXPECT_EQ(r.TWidth, 200);
  EXPECT_FALSE(r.Scale);
  EXPECT_EQ(r.TBorder, clRed);
  EXPECT_EQ(r.ThumbStyle, 4);
  EXPECT_EQ(r.Type, 3);
  EXPECT_EQ(r.Heading, s.Heading);
  EXPECT_EQ(r.Head, s.Head);
  EXPECT_EQ(r.Before, s.Before);
  // The file shows "[HEAD]" while this reads section "Head", so section lookup also ignores case.
  // The line count is stored as text.
  EXPECT_EQ(back.ReadString("Head", "Count", ""), "2");
}

// Writing one line over three must leave only Count and key 1. Otherwise the stale keys 2 and 3
// would read back as extra lines.
TEST(HtmlExportSettings, ShorterTextDropsTheOldLineKeys) {
  TBigIniFile ini;
  ini.LoadFromText("[After]\nCount=3\n1=a\n2=b\n3=c\n");
  THtmlExportSettings s;
  s.After = {"only"};
  WriteHtmlExportSettings(ini, s);
  EXPECT_EQ(ini.ReadSection("After"), (QStringList{"Count", "1"}));
  EXPECT_EQ(ReadHtmlExportSettings(ini).After, QStringList{"only"});
  // A missing line key reads as an empty line.
  ini.LoadFromText("[Before]\nCount=3\n1=a\n3=c\n");
  // Key 2 is absent while Count is 3, so the middle line reads as empty and keeps its place.
  EXPECT_EQ(ReadHtmlExportSettings(ini).Before, (QStringList{"a", "", "c"}));
}

// The colour keyword list has exactly 140 entries. The spot checks pin its first and last items
// and the exact spelling and capitals of the grey variants.
TEST(HtmlExportSettings, ColourKeywords) {
  const QStringList& k = HtmlColorKeywords();
  EXPECT_EQ(k.size(), 140);
  EXPECT_EQ(k.first(), "Aliceblue");
  EXPECT_EQ(k.last(), "YellowGreen");
  EXPECT_TRUE(k.contains("Lightgrey") && k.contains("Darkslategray") && !k.contains("Gray ") && !k.contains("Grey"));
}

// ---------------------------------------------------------------- references

TEST(HtmlExportReferences, SubfoldersAndPrefix) {
  // A default-constructed settings object uses the prefix "tn_", unlike the "tb_" an empty ini
  // gives. The thumbnail always gets the ".jpg" extension: "Beach.png" becomes "tn_Beach.jpg" and
  // "noext" becomes "tn_noext.jpg". An empty subfolder adds no separator.
  struct Case {
    const char* sub;
    const char* thumbs;
    const char* file;
    const char* pic;
    const char* thumb;
  } cases[] = {{"images", "thumbs", "Beach.png", "images/Beach.png", "thumbs/tn_Beach.jpg"},
               {"", "", "Beach.png", "Beach.png", "tn_Beach.jpg"},
               {"a/b", "", "x.tga", "a/b/x.tga", "tn_x.jpg"},
               {"", "t", "noext", "noext", "t/tn_noext.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    THtmlExportSettings s;
    s.ImageSub = c.sub;
    s.ThumbSub = c.thumbs;
    EXPECT_EQ(PictureReference(s, c.file), c.pic);
    EXPECT_EQ(ThumbnailReference(s, c.file), c.thumb);
  }
  // ThumbnailFolder always returns a path ending in "/". It adds no second separator when the
  // folder already ends in one. A subfolder that climbs out with ".." gives an empty string
  // instead of a path.
  EXPECT_EQ(ThumbnailFolder("/o", "thumbs"), "/o/thumbs/");
  EXPECT_EQ(ThumbnailFolder("/o/", ""), "/o/");
  EXPECT_EQ(ThumbnailFolder("/o", "../x"), "");
}

// ---------------------------------------------------------------- thumbnail gallery

TEST(ThumbnailGallery, ColumnCountsBreakTheRows) {
  // Each row holds ColCount cells. A break follows every full row, even when no slide follows, so
  // {2 slides, 2 columns} gives "cc|". A count of 0 or below acts as one column, giving "c|c|". No
  // slides leaves nothing between the row tags.
  struct Case {
    int slides, cols;
    const char* rows;  // what follows "<TR>": c = cell, | = "</TR><TR>"
  } cases[] = {{0, 5, ""}, {3, 2, "cc|c"}, {2, 2, "cc|"}, {2, 0, "c|c|"}, {3, 1, "c|c|c|"}, {2, -4, "c|c|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slides << " slides, " << c.cols << " columns");
    Fixture f;
    f.job.S.ColCount = c.cols;
    for (int i = 0; i < c.slides; ++i) f.slide(QStringLiteral("p%1.jpg").arg(i));
    ASSERT_TRUE(ExportThumbnailGallery(f.job, f.page, f.out, f.hooks));
    const QStringList l = f.lines();
    // Finds the first row opener and the table close. Only the lines between them are turned into
    // the shape string.
    const int start = l.indexOf("<TR>");
    const int end = l.indexOf("</TR></TABLE>");
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    QString shape;
    for (int i = start + 1; i < end; ++i) {
      if (l[i] == "</TR><TR>") shape += '|';
      if (l[i].startsWith("<TD ")) shape += 'c';
    }
    EXPECT_EQ(shape, c.rows);
  }
}

// Only the existing Beach.png is asked about. The sound file is copied like a picture. The missing
// gone.jpg is logged but does not stop the export, which still returns true. The stylesheet is
// copied into the image folder, and the thumbnail step is called once on the output folder with
// scaling on.
TEST(ThumbnailGallery, PageLinesCopiesAndLog) {
  Fixture f;
  f.job.S.ImageSub = "images";
  f.job.S.ThumbSub = "thumbs";
  f.job.S.Heading = "Holiday";
  f.job.S.Head = {"<meta name=\"a\">", "<meta name=\"b\">"};
  f.job.S.Before = {"<p>before</p>"};
  f.job.S.After = {"<p>after</p>"};
  WriteFile(f.tmp.file("css/site.css"), "body{}");
  f.job.S.CSS = f.tmp.file("css/site.css");
  f.slide("Beach.png", "Sea");
  f.slide("intro.wav", "Music");
  f.slide("gone.jpg", "Gone", QByteArray());  // no file: told, and the export is incomplete
  WriteFile(f.out + "/images/Beach.png", "old");
  QStringList asked;
  f.hooks.AskReplace = [&](const QString& file) {
    asked << file;
    return TReplaceAnswer::Yes;
  };
  ASSERT_TRUE(ExportThumbnailGallery(f.job, f.page, f.out, f.hooks));
  EXPECT_EQ(asked, QStringList{f.out + "/images/Beach.png"});
  EXPECT_EQ(ReadFile(f.out + "/images/Beach.png"), "data");  // replaced after the yes
  EXPECT_TRUE(QFileInfo::exists(f.out + "/images/intro.wav"));
  EXPECT_FALSE(QFileInfo::exists(f.out + "/images/gone.jpg"));
  EXPECT_EQ(ReadFile(f.out + "/images/site.css"), "body{}");
  ASSERT_EQ(f.thumbCalls.size(), 1u);
  EXPECT_EQ(f.thumbCalls[0].first, f.out + "/");
  EXPECT_TRUE(f.thumbCalls[0].second);

  const QStringList l = f.lines();
  ASSERT_GE(l.size(), 12);
  // Head order: charset meta, title, stylesheet link, the Head lines verbatim, then the body tag
  // with the configured colours, and the Before lines straight after it.
  EXPECT_EQ(l.mid(0, 9), (QStringList{"<HTML><HEAD>",
                                      "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
                                      "<TITLE>Holiday</TITLE>",
                                      "<link rel=\"stylesheet\" type=\"text/css\" href=\"images/site.css\">",
                                      "<meta name=\"a\">", "<meta name=\"b\">", "</HEAD>",
                                      "<BODY TEXT=\"Black\" BGCOLOR=\"White\">", "<p>before</p>"}));
  // The heading comes straight after the Before lines.
  EXPECT_EQ(l[9], "<h1 align=center>Holiday</h1>");
  EXPECT_TRUE(l.contains("<a href=\"images/Beach.png\"><IMG SRC=\"thumbs/tn_Beach.jpg\" border=0 alt=\"Sea\"></A>"
                         "<BR><B>Sea</B>"));
  EXPECT_TRUE(l.contains("<a href=\"images/intro.wav\"><IMG SRC=\"thumbs/tn_intro.jpg\" border=0 alt=\"Music\"></A>"
                         "<BR><B>Music</B>"));
  // The last four lines are fixed: the credit line, the After lines, and the closing tags. Only
  // the credit line's text is checked, on the next line.
  EXPECT_EQ(l.mid(l.size() - 4), (QStringList{l[l.size() - 4], "<p>after</p>", "</BODY>", "</HTML>"}));
  EXPECT_TRUE(l[l.size() - 4].contains("This page was generated by <b>Movra Quindle</b>"));
  // Copying is logged per slide. The missing file is logged once at copy time, and its thumbnail
  // is still processed. The count of files that could not be written is reported after "Finished".
  EXPECT_EQ(f.log, (QStringList{"Making Filelist", "Copying File Beach.png", "Copying File intro.wav",
                                "Copying File gone.jpg",
                                "Cannot copy gone.jpg: the file " + f.job.WorkingDir + "gone.jpg does not exist",
                                "Writing Output File", "Processing thumbs/tn_Beach.jpg",
                                "Processing thumbs/tn_intro.jpg", "Processing thumbs/tn_gone.jpg", "Saving File",
                                "Finished", "The export is incomplete: 1 of its files could not be written"}));
}

// IgnoreBody drops the BODY open and close lines but still writes the Before and After text. An
// empty heading still produces empty title and h1 elements.
TEST(ThumbnailGallery, LeaveOutBodyTagAndEmptyHeading) {
  Fixture f;
  f.job.S.IgnoreBody = true;
  f.job.S.Before = {"B1"};
  f.job.S.After = {"A1"};
  ASSERT_TRUE(ExportThumbnailGallery(f.job, f.page, f.out, f.hooks));
  const QStringList l = f.lines();
  EXPECT_TRUE(l.contains("<TITLE></TITLE>"));
  EXPECT_TRUE(l.contains("<h1 align=center></h1>"));
  EXPECT_TRUE(l.contains("B1") && l.contains("A1"));
  for (const QString& line : l) EXPECT_FALSE(line.contains("BODY")) << line.toStdString();
}

// The heading and colours are inserted as typed, so their markup stays markup. Slide names and
// captions are escaped. An independent parser must find no script element, and must read the alt
// text back exactly as the caption.
TEST(ThumbnailGallery, HeadingAndColoursAsTypedProjectTextEscaped) {
  Fixture f;
  f.job.S.Heading = "Our <i>holiday</i>";
  f.job.S.BGColor = "#FFFFE0";
  f.job.S.ForeColor = "Navy";
  f.slide("a&b'#1 %27 \xc3\xa9.jpg", "\"><script>alert(3)</script>");
  ASSERT_TRUE(ExportThumbnailGallery(f.job, f.page, f.out, f.hooks));
  const QStringList l = f.lines();
  EXPECT_TRUE(l.contains("<TITLE>Our <i>holiday</i></TITLE>"));
  EXPECT_TRUE(l.contains("<h1 align=center>Our <i>holiday</i></h1>"));
  EXPECT_TRUE(l.contains("<BODY TEXT=\"Navy\" BGCOLOR=\"#FFFFE0\">"));
  const Parsed p = ParseHtml(f.page);
  EXPECT_TRUE(p.all("script").empty());
  const auto imgs = p.all("img");
  ASSERT_EQ(imgs.size(), 1u);
  EXPECT_EQ(imgs[0]["alt"].toString(), "\"><script>alert(3)</script>");
  // Names in addresses are URL-encoded, so "#", "%", blanks and "é" reach the file.
  EXPECT_EQ(imgs[0]["src"].toString(), "tn_a%26b%27%231%20%2527%20%C3%A9.jpg");
  // With ImageSub empty, the link is the encoded name alone.
  EXPECT_EQ(p.all("a")[0]["href"].toString(), "a%26b%27%231%20%2527%20%C3%A9.jpg");
  // The copied file keeps the slide's name unchanged on disk; only the addresses are encoded.
  EXPECT_TRUE(QFileInfo::exists(f.out + QString::fromUtf8("/a&b'#1 %27 \xc3\xa9.jpg")));
}

// The slide name climbs out of the working folder and has no file of its own (null data).
TEST(ThumbnailGallery, SlideNamesStayInTheOutputFolder) {
  Fixture f;
  WriteFile(f.tmp.file("secret.txt"), "secret");
  f.slide("../secret.txt", "x", QByteArray());
  ASSERT_TRUE(ExportThumbnailGallery(f.job, f.page, f.out, f.hooks));
  // Only the bare name is looked up in the working folder and written out.
  EXPECT_FALSE(QFileInfo::exists(f.out + "/secret.txt"));
  // Nothing may be written next to the file outside the working folder either.
  EXPECT_FALSE(QFileInfo::exists(f.tmp.file("secret.txt.copy")));
  // The link and thumbnail use the bare name "secret.txt".
  EXPECT_TRUE(f.lines().contains("<a href=\"secret.txt\"><IMG SRC=\"tn_secret.jpg\" border=0 alt=\"x\"></A><BR><B>x</B>"));
}

// Each case must throw THtmlExportError before success is logged: an image subfolder leaving the
// output folder, an absolute thumbnail subfolder, an empty page name, a page in a folder that does
// not exist, and a page path that is the output folder itself. None may create the folder "up".
TEST(ThumbnailGallery, RefusedSubfoldersAndUnsavablePages) {
  struct Case {
    const char* sub;
    const char* thumbs;
    const char* page;  // relative to the temp folder; "" = empty name
  } cases[] = {{"../up", "", "out/index.html"},
               {"", "/abs", "out/index.html"},
               {"", "", ""},
               {"", "", "missing/dir/index.html"},
               {"", "", "out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sub << "|" << c.thumbs << "|" << c.page);
    Fixture f;
    f.job.S.ImageSub = c.sub;
    f.job.S.ThumbSub = c.thumbs;
    f.slide("a.jpg");
    // An empty case string gives a null QString rather than the temp folder's own path.
    const QString page = *c.page ? f.tmp.file(c.page) : QString();
    EXPECT_THROW(ExportThumbnailGallery(f.job, page, f.out, f.hooks), THtmlExportError);
    EXPECT_FALSE(f.log.contains("Thumbnail HTML Gallery Created"));
    EXPECT_FALSE(QFileInfo::exists(f.tmp.file("up")));
  }
  // An empty output folder is refused too, before the thumbnail step is ever asked for.
  Fixture f;
  EXPECT_THROW(ExportThumbnailGallery(f.job, f.page, QString(), f.hooks), THtmlExportError);
  EXPECT_TRUE(f.thumbCalls.empty());
}

// ---------------------------------------------------------------- linked gallery

TEST(LinkedGallery, PagesNavigationAndIndex) {
  // One page per slide, named after the file's stem. Its heading is the caption, or the file name
  // when the caption is empty. Beach.png shares the stem of Beach.jpg, so both its page and its
  // copied picture get " (2)".
  Fixture f;
  f.job.S.ImageSub = "images";
  f.job.S.Heading = "Wizard heading";
  f.slide("Beach.jpg", "First");
  f.slide("Hill.png", "");
  f.slide("Beach.png", "Third");
  ASSERT_TRUE(ExportLinkedGallery(f.job, f.page, f.out, f.hooks));
  EXPECT_TRUE(QFileInfo::exists(f.out + "/images/Hill.png"));
  const QStringList hill = PageLines(f.out + "/Hill.html");
  EXPECT_TRUE(hill.contains("<H1 align=\"center\">Hill.png</h1>"));
  EXPECT_TRUE(hill.contains("<IMG src=\"images/Hill.png\" border=0>"));
  // The middle slide links Back to the previous page and Next to the following one. Addresses are
  // percent-encoded, so "Beach (2).html" appears as "Beach%20%282%29.html".
  EXPECT_TRUE(hill.contains("<P align=\"center\"><a href=\"Beach.html\">Back</a> &nbsp;<a href=\"Beach%20%282%29.html\">"
                            "Next</a> &nbsp; <a href=\"index.html\">Index</a></P>"));
  // Beach.png shares its stem with Beach.jpg: it keeps a page (and a
  // picture) of its own.
  EXPECT_TRUE(PageLines(f.out + "/Beach.html").contains("<H1 align=\"center\">First</h1>"));
  const QStringList beach = PageLines(f.out + "/Beach (2).html");
  EXPECT_TRUE(beach.contains("<H1 align=\"center\">Third</h1>"));
  EXPECT_TRUE(beach.contains("<IMG src=\"images/Beach%20%282%29.png\" border=0>"));
  EXPECT_TRUE(QFileInfo::exists(f.out + "/images/Beach (2).png"));
  // The last slide has no Next link, only the spacing where it would go, and still links Back and
  // to the index.
  EXPECT_TRUE(beach.contains("<P align=\"center\"><a href=\"Hill.html\">Back</a> &nbsp;&nbsp; <a href=\"index.html\">"
                             "Index</a></P>"));
  EXPECT_TRUE(beach.contains("<BODY TEXT=\"Black\" BGCOLOR=\"White\" background=\"\">"));
  const QStringList index = f.lines();
  EXPECT_TRUE(index.contains("<H1 align=\"center\">Wizard heading</h1>"));
  // The index lists the slides in order, one line each, with caption or file name as the text and
  // the encoded page name as the target.
  EXPECT_EQ(index.mid(index.indexOf("<ol>"), 5),
            (QStringList{"<ol>", "<li><a href=\"Beach.html\">First</li>", "<li><a href=\"Hill.html\">Hill.png</li>",
                         "<li><a href=\"Beach%20%282%29.html\">Third</li>", "</OL>"}));
  // Empty show options give the fixed defaults.
  EXPECT_TRUE(index.contains("<P align=\"center\">Untitled</p>"));
  EXPECT_TRUE(index.contains("<P align=\"center\">Slide Show By Anonymous</p>"));
  EXPECT_TRUE(index.contains("<P align=\"center\"></p>"));
  EXPECT_TRUE(index.contains("<P align=\"center\"><a href=\"Unknown\">Anonymous's Web Site</p>"));
  EXPECT_TRUE(index.contains("<META name=\"Description\" content=\"None\">"));
  // One "Creating File" entry per slide page in slide order, then the two closing messages,
  // checked word for word.
  EXPECT_EQ(f.log, (QStringList{"Creating File - Beach.html", "Creating File - Hill.html", "Creating File - Beach (2).html",
                                "Index Page Ctreated", "Simple HTML Gallery Created"}));
}

// project.ini in the working folder supplies the slide page title from [H] Heading and the index
// texts from [O]. The title is escaped there, unlike the wizard heading. With one slide, Back
// leads to the index.
TEST(LinkedGallery, OneSlideShowOptionsAndStylesheet) {
  Fixture f;
  WriteFile(f.job.WorkingDir + "project.ini",
            "[H]\nHeading=Site <one>\n[O]\nBookTitle=Book\nCaption=Cap\nBookAuthor=Ann\nCopyrightOwner=Own\n"
            "OwnerWebSite=javascript:\"x\n");
  WriteFile(f.tmp.file("s.css"), "x");
  f.job.S.CSS = f.tmp.file("s.css");
  f.slide("Beach.png", "Sea");
  ASSERT_TRUE(ExportLinkedGallery(f.job, f.page, f.out, f.hooks));
  const QStringList p = PageLines(f.out + "/Beach.html");
  EXPECT_TRUE(p.contains("<HEAD><Title>Site &lt;one&gt;</TITLE>"));
  EXPECT_TRUE(p.contains("<P align=\"center\"><a href=\"index.html\">Back</a> &nbsp;&nbsp; <a href=\"index.html\">"
                         "Index</a></P>"));
  const QStringList index = f.lines();
  // With ImageSub empty, the copied stylesheet sits in the output folder itself.
  EXPECT_TRUE(index.contains("<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\">"));
  EXPECT_TRUE(index.contains("<meta http-equiv=\"Co1ntent-Language\" content=\"en-us\">"));
  EXPECT_TRUE(index.contains("<H1 align=\"center\">Book</h1>"));
  EXPECT_TRUE(index.contains("<P align=\"center\">Slide Show By Ann</p>"));
  // The owner web site goes into the href with its quote escaped as &quot;, so it cannot end the
  // attribute early.
  EXPECT_TRUE(index.contains("<P align=\"center\"><a href=\"javascript:&quot;x\">Ann's Web Site</p>"));
  EXPECT_EQ(index.filter("<li>").size(), 1);
}

// Without a project file name, the linked gallery returns false before writing or logging
// anything. It does not even create the output folder.
TEST(LinkedGallery, WithoutAProjectFileNothingHappens) {
  Fixture f;
  f.job.ProjectFileName.clear();
  f.slide("a.jpg");
  EXPECT_FALSE(ExportLinkedGallery(f.job, f.page, f.out, f.hooks));
  EXPECT_FALSE(QFileInfo::exists(f.out));
  EXPECT_TRUE(f.log.isEmpty());
  // Any type outside 0..6 runs it as well.
  f.job.ProjectFileName = "p.mqp";
  EXPECT_TRUE(RunExport(9, f.job, f.page, f.out, f.hooks));
  EXPECT_TRUE(QFileInfo::exists(f.out + "/a.html"));
}

// ---------------------------------------------------------------- fading and popup

TEST(FadingThumbnails, ScriptStyleAndLinks) {
  // The fading gallery writes two script blocks, one of them indented, plus the opacity style. It
  // adds a body onload hook and mouse handlers on each thumbnail. Its log skips "Writing Output
  // File" and ends with its own message.
  Fixture f;
  f.slide("Beach.png", "Sea");
  ASSERT_TRUE(ExportFadingThumbnails(f.job, f.page, f.out, f.hooks));
  const QStringList l = f.lines();
  EXPECT_TRUE(l.contains("     <SCRIPT language=JavaScript1.2>"));
  EXPECT_TRUE(l.contains("<SCRIPT language=JavaScript1.2>"));
  EXPECT_TRUE(l.contains("\tFILTER: alpha(opacity=50)"));
  EXPECT_TRUE(l.contains("<BODY TEXT=\"Black\" BGCOLOR=\"White\" onload=\"javascript:{if(parent.frames[0]&&"
                         "parent.frames['nav'].Go)parent.frames['nav'].Go()}\">"));
  EXPECT_TRUE(l.contains("<a href=\"Beach.png\"><IMG id=im onmouseover=high(this) onmouseout=low(this) "
                         "SRC=\"tn_Beach.jpg\" border=0 alt=\"Sea\"></A><BR><B>Sea</B>"));
  EXPECT_FALSE(f.log.contains("Writing Output File"));
  EXPECT_EQ(f.log.last(), "Fading Thumbnail Gallery Created");
}

// Popup links call openPictureWindow with the picture's address and size. big.png is a real 80 x
// 60 image saved before slide() runs, and slide() is given null data so the image is not
// overwritten. The sound file and the text-only it's.jpg fall back to 640 x 480.
TEST(PopupGallery, LinksCarryThePictureSize) {
  Fixture f;
  f.job.S.ImageSub = "img";
  QImage img(80, 60, QImage::Format_RGB32);
  img.fill(Qt::red);
  // Saved directly into the working folder so its real size can be measured.
  ASSERT_TRUE(img.save(f.job.WorkingDir + "big.png"));
  f.slide("big.png", "Big", QByteArray());
  f.slide("song.wav", "Song");
  f.slide("it's.jpg", "Broken");  // no picture: 640 x 480
  ASSERT_TRUE(ExportPopupGallery(f.job, f.page, f.out, f.hooks));
  const Parsed p = ParseHtml(f.page);
  const auto links = p.all("a");
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0]["href"].toString(), "javascript:openPictureWindow('img/big.png',80,60);");
  EXPECT_EQ(links[1]["href"].toString(), "javascript:openPictureWindow('img/song.wav',640,480);");
  // The address is percent-decoded before the call runs: "%" goes in twice encoded.
  EXPECT_EQ(links[2]["href"].toString(), "javascript:openPictureWindow('img/it%2527s.jpg',640,480);");
  // The fixed popup script is written whole, down to its end marker. The log ends with the same
  // message the thumbnail gallery uses.
  EXPECT_TRUE(f.lines().contains("// end dHTML SlideShow Script"));
  EXPECT_EQ(f.log.last(), "Thumbnail HTML Gallery Created");
  // A measuring hook decides the size.
  Fixture g;
  // With MeasurePicture set, its answer is used even though a.jpg holds no picture.
  g.hooks.MeasurePicture = [](const QString&) { return QSize(800, 600); };
  g.slide("a.jpg");
  ASSERT_TRUE(ExportPopupGallery(g.job, g.page, g.out, g.hooks));
  EXPECT_TRUE(g.lines().contains("<a href=\"javascript:openPictureWindow('a.jpg',800,600);\"><IMG SRC=\"tn_a.jpg\" "
                                 "border=0 alt=\"\"></A><BR><B></B>"));
}

// ---------------------------------------------------------------- scripted shows

TEST(ScriptedShows, SettingAndPictureLines) {
  struct Case {
    int type;
    bool scale;  // what the thumbnail step is asked for
    std::vector<const char*> lines;
    const char* done;
  } cases[] = {
      {2, true,
       {"var sliderwidth=800", "var sliderheight=150", "var slidespeed=4",
        "leftrightslide[0]='<a href=\"images/Beach.png\"><img src=\"thumbs/tn_Beach.jpg\" border=0></a>'",
        "<BODY TEXT=\"Black\" BGCOLOR=\"White\" onload=\"scrollIt();\">", "<h2 align=\"center\">Show</h2>"},
       "DHTML Conveyor Belt Page Created"},
      {3, false,
       {"var slideshow_width=200", "var slideshow_height=150",
        "var pause=3000 //SET PAUSE BETWEEN SLIDE (2000=2 seconds)", "dropimages[0]=\"thumbs/tn_Beach.jpg\"",
        "droplinks[0]=\"images/Beach.png\"", "dropimages[1]=\"thumbs/tn_b%22c.jpg\""},
       "Drop In HTML Gallery Created"},
      {6, false,
       {"photos[0]=\"thumbs/tn_Beach.jpg\"", "photoslink[0]=\"images/Beach.png\"", "var linkornot=1",
        "    <td width=\"50%\" height=\"21\"><p align=\"left\"><a href=\"#\" onClick=\"backward();return false\">"
        "Previous Slide</a></td>",
        "<p>&nbsp;</p>"},
       "DHTML Transition Show Created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Fixture f;
    f.job.S.ImageSub = "images";
    f.job.S.ThumbSub = "thumbs";
    f.job.S.TWidth = 200;
    f.job.S.Heading = "Show";
    f.slide("Beach.png");
    f.slide("b\"c.png");
    // RunExport picks the page kind from the type number.
    ASSERT_TRUE(RunExport(c.type, f.job, f.page, f.out, f.hooks));
    const QStringList l = f.lines();
    for (const char* want : c.lines) EXPECT_TRUE(l.contains(QString::fromUtf8(want))) << want;
    ASSERT_EQ(f.thumbCalls.size(), 1u);
    EXPECT_EQ(f.thumbCalls[0].second, c.scale);
    EXPECT_EQ(f.log.last(), c.done);
    EXPECT_TRUE(QFileInfo::exists(f.out + "/images/Beach.png"));
  }
}

// With no slides, no numbered array entry may appear, while each kind's fixed script is still
// written. The loop reports every stray line before the summary check.
TEST(ScriptedShows, NoSlidesAndNoBody) {
  for (int type : {2, 3, 6}) {
    SCOPED_TRACE(type);
    Fixture f;
    f.job.S.IgnoreBody = true;
    ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
    const QStringList l = f.lines();
    for (const QString& m : l.filter(QRegularExpression("^(photos|leftrightslide|dropimages)\\[\\d"))) ADD_FAILURE() << m.toStdString();
    EXPECT_TRUE(l.filter(QRegularExpression("^(photos|leftrightslide|dropimages)\\[\\d")).isEmpty());
    if (type == 2) EXPECT_TRUE(l.contains("window.onload=regenerate2"));
    if (type == 3) EXPECT_TRUE(l.contains("var dropimages=new Array()"));
    if (type == 6) EXPECT_TRUE(l.contains("</table></center>"));
  }
  // With no slides, the conveyor log holds only the fixed phase messages.
  Fixture f;
  ASSERT_TRUE(ExportConveyorBelt(f.job, f.page, f.out, f.hooks));
  EXPECT_EQ(f.log, (QStringList{"Copying Files To Output Directory", "Creating Slide Show", "Saving File", "Finished",
                                "DHTML Conveyor Belt Page Created"}));
}

// The slide name tries to close the script string and the script element. The page must still hold
// exactly one script element.
TEST(ScriptedShows, ConveyorItemsCannotLeaveTheirString) {
  Fixture f;
  f.slide("x'</script><script>alert(1)<!--.png");
  ASSERT_TRUE(ExportConveyorBelt(f.job, f.page, f.out, f.hooks));
  const Parsed p = ParseHtml(f.page);
  EXPECT_EQ(p.all("script").size(), 1u);
  const QStringList items = f.lines().filter("leftrightslide[0]=");
  ASSERT_EQ(items.size(), 1);
  // Skips the opening text of the entry and drops its closing quote. No single quote may remain
  // inside, so the string cannot end early.
  EXPECT_FALSE(items[0].mid(QString("leftrightslide[0]='").size()).chopped(1).contains(u'\''));
}

// ---------------------------------------------------------------- the mended faults

TEST(HtmlExportReferences, NamesInAddressesAreUrlEncoded) {
  // Letters, digits, "-._~" and "/" stay as they are. Every other byte of the UTF-8 form becomes
  // %XX, including "%" itself: "%27" becomes "%2527". Python's unquote must give back the exact
  // original name.
  struct Case {
    const char* ref;
    const char* want;
  } cases[] = {{"images/Beach.png", "images/Beach.png"},
               {"thumbs/tn_Night sky #1.jpg", "thumbs/tn_Night%20sky%20%231.jpg"},
               {"a%27);alert(document.domain);(%27.jpg", "a%2527%29%3Balert%28document.domain%29%3B%28%2527.jpg"},
               {"full size \xc3\xa9/Caf\xc3\xa9.png", "full%20size%20%C3%A9/Caf%C3%A9.png"},
               {"<b>&\"'.png", "%3Cb%3E%26%22%27.png"},
               {"-._~", "-._~"},
               {"a\\b?c=d", "a%5Cb%3Fc%3Dd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(UrlReference(QString::fromUtf8(c.ref)), c.want);
    // Python's decoder gives the name back.
    const ProcessResult py = RunPython("import sys, urllib.parse; sys.stdout.write(urllib.parse.unquote(sys.argv[1]))",
                                       {UrlReference(QString::fromUtf8(c.ref))});
    EXPECT_EQ(QString::fromUtf8(py.out), QString::fromUtf8(c.ref));
  }
}

// A relative page name is joined to the output folder, with or without its trailing "/". An
// absolute page name is kept as it is. A page climbing out with "..", or an empty page or folder,
// gives an empty string.
TEST(HtmlExportReferences, OutputPagePath) {
  struct Case {
    const char* page;
    const char* out;
    const char* want;
  } cases[] = {{"index.html", "/site", "/site/index.html"},
               {"index.html", "/site/", "/site/index.html"},
               {"pages/a.html", "/site", "/site/pages/a.html"},
               {"/else/where.html", "/site", "/else/where.html"},
               {"../up.html", "/site", ""},
               {"index.html", "", ""},
               {"", "/site", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " in " << c.out);
    EXPECT_EQ(OutputPagePath(c.page, c.out), c.want);
  }
}

// For every kind 0..6, the first 1024 bytes must declare charset utf-8, and windows-1252 must
// appear nowhere. Decoding with the declared charset must give back the heading. For type 1, the
// page checked is the slide's own page, which is not held to show the heading.
TEST(HtmlExportPages, EveryKindDeclaresUtf8AndWritesIt) {
  for (int type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    Fixture f;
    f.job.S.Heading = QString::fromUtf8("Caf\xc3\xa9");
    f.slide(QString::fromUtf8("\xc3\xa9t\xc3\xa9.png"), QString::fromUtf8("na\xc3\xafve \xe2\x80\x94"));
    ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
    // Type 1 names the slide page after the slide's stem.
    const QString page = type == 1 ? f.out + QString::fromUtf8("/\xc3\xa9t\xc3\xa9.html") : f.page;
    // Python reads the page with the charset the page declares.
    const ProcessResult py = RunPython(R"PY(
import sys, re
data = open(sys.argv[1], 'rb').read()
m = re.search(rb'charset=([A-Za-z0-9_-]+)', data[:1024])
print(m.group(1).decode() if m else 'none')
print(len(re.findall(rb'windows-1252', data, re.I)))
sys.stdout.flush()
sys.stdout.buffer.write(data.decode(m.group(1).decode()).encode('utf-8') if m else b'')
)PY",
                                       {page});
    const QStringList out = QString::fromUtf8(py.out).split(u'\n');
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out[0].toLower(), "utf-8");
    EXPECT_EQ(out[1], "0");
    EXPECT_TRUE(out.mid(2).join(u'\n').contains(QString::fromUtf8("Caf\xc3\xa9")) || type == 1);
  }
}

// The wizard heading goes into the index as typed, while captions are escaped. The headings that
// come from project.ini are escaped.
TEST(LinkedGallery, WizardHeadingAsTypedShowOptionsEscaped) {
  Fixture f;
  f.job.S.Heading = "My <i>pictures</i>";
  f.slide("Beach.png", "<b>Sea</b>");
  ASSERT_TRUE(ExportLinkedGallery(f.job, f.page, f.out, f.hooks));
  QStringList index = f.lines();
  EXPECT_TRUE(index.contains("<HEAD><Title>My <i>pictures</i></TITLE>"));
  EXPECT_TRUE(index.contains("<H1 align=\"center\">My <i>pictures</i></h1>"));
  EXPECT_TRUE(index.contains("<li><a href=\"Beach.html\">&lt;b&gt;Sea&lt;/b&gt;</li>"));
  EXPECT_TRUE(index.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
  WriteFile(f.job.WorkingDir + "project.ini", "[H]\nHeading=<i>x</i>\n[O]\nBookTitle=<i>y</i>\n");
  // Again over the first export: one Yes to All replaces all of it.
  int questions = 0;
  // The second export runs over the first export's files. A single YesToAll answer must cover all
  // of them, so the question is asked once.
  f.hooks.AskReplace = [&](const QString&) {
    ++questions;
    return TReplaceAnswer::YesToAll;
  };
  ASSERT_TRUE(ExportLinkedGallery(f.job, f.page, f.out, f.hooks));
  EXPECT_EQ(questions, 1);
  index = f.lines();
  EXPECT_TRUE(index.contains("<HEAD><Title>&lt;i&gt;x&lt;/i&gt;</TITLE>"));
  EXPECT_TRUE(index.contains("<H1 align=\"center\">&lt;i&gt;y&lt;/i&gt;</h1>"));
}

// Each scripted kind carries a credit line. Neither it nor anything else on the page may hold a
// web address.
TEST(ScriptedShows, CreditsAreTrueAndLinkNowhere) {
  for (int type : {2, 3, 6}) {
    SCOPED_TRACE(type);
    Fixture f;
    ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
    const QString page = f.lines().join(u'\n');
    EXPECT_TRUE(page.contains("Written for Movra Quindle", Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains("adapted", Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains("http:") || page.contains("https:") || page.contains("www."));
  }
}

// Each fixed script must end with its known last line, immediately followed by the page's closing
// line.
TEST(ScriptedShows, FixedPartsComeWhole) {
  // Each fixed script is the last thing before its closing line.
  struct Case {
    int type;
    const char* last;  // the last line of the fixed part
    const char* next;  // the page line that follows it
  } cases[] = {{2, "window.onload=regenerate2", "//-->"},
               {3, "else setInterval(\"rotateimage2()\",pause)", "</script>"},
               {6, "function transport(){ if (photoslink.length) window.location=photoslink[which] }", "</script>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Fixture f;
    ASSERT_TRUE(RunExport(c.type, f.job, f.page, f.out, f.hooks));
    const QStringList l = f.lines();
    const int at = l.indexOf(QString::fromUtf8(c.last));
    ASSERT_GE(at, 0);
    EXPECT_EQ(l[at + 1], c.next);
  }
  Fixture f;
  f.job.S.BGColor = "Light\"yellow";
  ASSERT_TRUE(ExportPopupGallery(f.job, f.page, f.out, f.hooks));
  const QStringList l = f.lines();
  // The colour stands in its script string, escaped for it.
  EXPECT_EQ(l.filter("bgcolor=\"Light\\u0022yellow\"").size(), 1);
  EXPECT_TRUE(l.filter("@").isEmpty());
  Fixture g;
  ASSERT_TRUE(ExportFadingThumbnails(g.job, g.page, g.out, g.hooks));
  const QStringList fl = g.lines();
  // The fading style block is five exact lines: both the opacity property and the alpha filter at
  // 50.
  const int style = fl.indexOf("<STYLE type=text/css>#im {");
  ASSERT_GE(style, 0);
  EXPECT_EQ(fl.mid(style, 5), (QStringList{"<STYLE type=text/css>#im {", "\topacity: 0.5;", "\tFILTER: alpha(opacity=50)",
                                           "}", "</STYLE>"}));
}

// Two slides whose files differ only in capitals (IMG_0001.JPG red,
// img_0001.jpg blue) are two pictures of the pages under names that differ in
// any capitals, as a server or a disc that ignores capitals needs them: each
// link, each thumbnail and each slide page leads to that slide's own file.
TEST(HtmlExportNames, FilesWhoseNamesDifferOnlyInCapitalsStayTwoPictures) {
  // Type 0 links pictures straight from the index. Type 1 links slide pages that show the
  // pictures.
  for (const int type : {0, 1}) {
    SCOPED_TRACE(type);
    Fixture f;
    f.job.S.ImageSub = "images";
    f.job.S.ThumbSub = "thumbs";
    f.slide("IMG_0001.JPG", "red", "red picture");
    f.slide("img_0001.jpg", "blue", "blue picture");
    f.fakeThumbs = true;
    ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
    // The pages as a browser reads them: the address of every picture,
    // thumbnail and slide page, resolved against the page that holds it.
    auto target = [&](const QString& page, const QString& ref) {
      // Resolves an address as a browser would: percent-decoded, then taken relative to the folder
      // of the page that holds it.
      return QFileInfo(page).absolutePath() + u'/' + QUrl::fromPercentEncoding(ref.toUtf8());
    };
    QStringList pictures, thumbnails;
    if (type == 0) {
      const Parsed p = ParseHtml(f.page);
      for (const QJsonObject& a : p.all("a")) pictures << target(f.page, a["href"].toString());
      for (const QJsonObject& i : p.all("img")) thumbnails << target(f.page, i["src"].toString());
    } else {
      for (const QJsonObject& a : ParseHtml(f.page).all("a")) {
        const QString slidePage = target(f.page, a["href"].toString());
        // Skips index links that are not pages, and the link back to the index itself, so that
        // only slide pages are opened.
        if (!slidePage.endsWith(".html") || slidePage == f.page) continue;
        for (const QJsonObject& i : ParseHtml(slidePage).all("img")) pictures << target(slidePage, i["src"].toString());
      }
    }
    ASSERT_EQ(pictures.size(), 2) << pictures.join(' ').toStdString();
    // The two addresses must differ even when capitals are ignored, and each must lead to its own
    // slide's bytes.
    EXPECT_NE(LowerAscii(pictures[0]), LowerAscii(pictures[1]));
    EXPECT_EQ(ReadFile(pictures[0]), "red picture") << pictures[0].toStdString();
    EXPECT_EQ(ReadFile(pictures[1]), "blue picture") << pictures[1].toStdString();
    QSet<QString> names;
    // The image folder must hold two files whose names still differ when lowercased.
    for (const QString& n : QDir(f.out + "/images").entryList(QDir::Files)) names.insert(LowerAscii(n));
    EXPECT_EQ(names.size(), 2);
    if (type == 0) {
      ASSERT_EQ(thumbnails.size(), 2);
      EXPECT_NE(LowerAscii(thumbnails[0]), LowerAscii(thumbnails[1]));
      EXPECT_EQ(ReadFile(thumbnails[0]), "thumbnail of red picture");
      EXPECT_EQ(ReadFile(thumbnails[1]), "thumbnail of blue picture");
    }
  }
}

// Slides that would share the name of a copied picture, a thumbnail or a
// slide page in any capitals (one stem with other extensions, names that
// differ only in capitals, names with blanks, a slide named like another's
// thumbnail or like the index page, one file listed twice) each keep their
// own in every page kind: every address leads to that slide's file.
TEST(HtmlExportNames, EverySlideKeepsItsOwnPictureThumbnailAndPage) {
  // Each case is run for all seven page kinds. Every file holds "picture " plus its name, so each
  // address can be checked against its own slide.
  struct Case {
    const char* what;
    std::vector<const char*> rows;  // files of these names, in slide order
    const char* imageSub;
    const char* thumbSub;
  } cases[] = {
      {"one stem, other extensions", {"a.jpg", "a.png", "a.gif", "b.png"}, "images", "thumbs"},
      {"names that differ only in capitals", {"A.jpg", "a.jpg", "a.JPG"}, "images", "thumbs"},
      {"names with blanks", {"my pic.jpg", "my pic.png", "my pic (2).png"}, "full size", "thumbs #1"},
      {"one folder for everything", {"a.png", "tn_a.jpg", "index.jpg", "index.png"}, "", ""},
      // "Pics" and "pics" are one folder where capitals do not count: a
      // picture there must not take another slide's thumbnail name.
      {"a sound beside its picture, subfolders in other capitals", {"song.wav", "tn_song.jpg", "song.jpg"}, "Pics",
       "pics"},
      {"one file listed twice", {"x.jpg", "y.jpg", "x.jpg"}, "images", "thumbs"},
  };
  for (const Case& c : cases) {
    for (int type = 0; type < 7; ++type) {
      SCOPED_TRACE(testing::Message() << c.what << ", type " << type);
      Fixture f;
      f.job.S.ImageSub = c.imageSub;
      f.job.S.ThumbSub = c.thumbSub;
      f.fakeThumbs = true;
      for (const char* name : c.rows) f.slide(name, QString(), "picture " + QByteArray(name));
      ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
      // The reference reader takes the type and the page. Its output is used here as JSON lists
      // "pictures", "thumbs" and "pages", plus "nav" for type 1, in slide order.
      const ProcessResult py = RunPython(kReferenceReader, {QString::number(type), f.page});
      ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
      const QJsonObject refs = QJsonDocument::fromJson(py.out).object();
      const QStringList pictures = JsonStrings(refs["pictures"]), thumbs = JsonStrings(refs["thumbs"]),
                        pages = JsonStrings(refs["pages"]);
      const int n = int(c.rows.size());
      ASSERT_EQ(pictures.size(), n) << py.out.toStdString();
      // Type 1 shows no thumbnails. It is the only kind with slide pages.
      ASSERT_EQ(thumbs.size(), type == 1 ? 0 : n) << py.out.toStdString();
      ASSERT_EQ(pages.size(), type == 1 ? n : 0) << py.out.toStdString();
      for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(c.rows[size_t(i)]);
        const QByteArray bytes = "picture " + QByteArray(c.rows[size_t(i)]);
        EXPECT_EQ(ReadFile(pictures[i]), bytes) << pictures[i].toStdString();
        if (type != 1) EXPECT_EQ(ReadFile(thumbs[i]), "thumbnail of " + bytes) << thumbs[i].toStdString();
        for (int j = 0; j < i; ++j) {
          EXPECT_NE(LowerAscii(pictures[i]), LowerAscii(pictures[j]));
          if (type != 1) EXPECT_NE(LowerAscii(thumbs[i]), LowerAscii(thumbs[j]));
          if (type == 1) EXPECT_NE(LowerAscii(pages[i]), LowerAscii(pages[j]));
        }
      }
      if (type == 1) {
        // Each page is its slide's, and Back and Next walk the slide order.
        const QJsonArray nav = refs["nav"].toArray();
        for (int i = 0; i < n; ++i) {
          EXPECT_NE(LowerAscii(pages[i]), LowerAscii(QDir::cleanPath(f.page)));
          // nav[i] holds Back and Next. The first slide's Back leads to the index, and the last
          // slide has an empty Next.
          EXPECT_EQ(nav[i][0].toString(), i == 0 ? QDir::cleanPath(f.page) : pages[i - 1]);
          EXPECT_EQ(nav[i][1].toString(), i + 1 < n ? pages[i + 1] : QString());
        }
        // The index lists each slide once, including a file listed twice.
        EXPECT_EQ(PageLines(f.page).filter("<li>").size(), n);
      }
      // No two files of the output differ only in capitals.
      QStringList files;
      // Collects every output file in all subfolders. Lowercasing them must not merge any two.
      for (QDirIterator it(f.out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) files << it.next();
      QSet<QString> folded;
      for (const QString& file : files) folded.insert(LowerAscii(file));
      EXPECT_EQ(folded.size(), files.size()) << files.join(' ').toStdString();
    }
  }
}

// The export's names: the first slide of a name keeps it, the later ones
// are numbered, and the thumbnail step is handed the same names and files.
TEST(HtmlExportNames, LaterSlidesOfANameAreNumbered) {
  Fixture f;
  f.job.S.ImageSub = "images";
  f.job.S.ThumbSub = "thumbs";
  for (const char* name : {"Beach.jpg", "Beach.png", "BEACH.png", "Hill.png"}) f.slide(name);
  const std::vector<TExportSlide> s = ExportSlides(f.job, f.page);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].FileName, "Beach.jpg");
  EXPECT_EQ(s[1].FileName, "Beach (2).png");
  EXPECT_EQ(s[2].FileName, "BEACH (3).png");
  EXPECT_EQ(s[3].FileName, "Hill.png");
  EXPECT_EQ(s[2].Path, f.job.WorkingDir + "BEACH.png");
  std::vector<TExportSlide> handed;
  // Replaces the fixture's hook to capture the list that the drop-in export hands to the thumbnail
  // step.
  f.hooks.MakeThumbnails = [&](const QString&, bool, const std::vector<TExportSlide>& slides) { handed = slides; };
  ASSERT_TRUE(ExportDropIn(f.job, f.page, f.out, f.hooks));
  ASSERT_EQ(handed.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(handed[i].FileName, s[i].FileName);
    EXPECT_EQ(handed[i].Path, s[i].Path);
  }
  // The numbered name carries through to the thumbnail address, percent-encoded.
  EXPECT_TRUE(f.lines().contains("dropimages[2]=\"thumbs/tn_BEACH%20%283%29.jpg\""));
  EXPECT_TRUE(f.log.contains("Copying File BEACH (3).png"));
}

// A file of the user's where the stylesheet's copy goes is asked about on
// every page kind: No keeps its bytes and the copy, under a numbered name,
// is the one the page links; Yes replaces it; Cancel writes nothing.
TEST(HtmlExportNames, AUsersFileOfTheStylesheetsNameIsReplacedOnlyAfterYes) {
  // One row per answer. userKeeps is what the user's file holds afterwards. linked is the copy the
  // page must link, or null when the export must be cancelled.
  const struct {
    TReplaceAnswer answer;
    const char* userKeeps;  // what the user's file holds afterwards
    const char* linked;     // the copy the page links, in the image folder
  } cases[] = {
      {TReplaceAnswer::No, "mine", "site (2).css"},
      {TReplaceAnswer::Yes, "body{}", "site.css"},
      {TReplaceAnswer::Cancel, "mine", nullptr},
  };
  for (const auto& c : cases) {
    for (int type = 0; type < 7; ++type) {
      SCOPED_TRACE(testing::Message() << "answer " << int(c.answer) << ", type " << type);
      Fixture f;
      f.job.S.ImageSub = "images";
      f.job.S.ThumbSub = "thumbs";
      f.fakeThumbs = true;
      WriteFile(f.tmp.file("css/site.css"), "body{}");
      f.job.S.CSS = f.tmp.file("css/site.css");
      f.slide("a.jpg");
      // The user's own file sits exactly where the stylesheet copy would go.
      WriteFile(f.out + "/images/site.css", "mine");
      QStringList asked;
      f.hooks.AskReplace = [&](const QString& file) {
        asked << file;
        return c.answer;
      };
      if (!c.linked) {
        // Cancel throws THtmlExportCancelled and no index page is written.
        EXPECT_THROW(RunExport(type, f.job, f.page, f.out, f.hooks), THtmlExportCancelled);
        EXPECT_FALSE(QFileInfo::exists(f.page));
      } else {
        ASSERT_TRUE(RunExport(type, f.job, f.page, f.out, f.hooks));
        const QString page = QString::fromUtf8(ReadFile(f.page));
        // The expected link is percent-encoded the same way, so "site (2).css" is matched as
        // "site%20%282%29.css".
        EXPECT_TRUE(page.contains("href=\"images/" + QString::fromLatin1(QUrl::toPercentEncoding(c.linked)) + "\""))
            << page.toStdString();
        EXPECT_EQ(ReadFile(f.out + "/images/" + c.linked), "body{}");
      }
      // Every page kind asks exactly once. The user's file keeps "mine" unless the answer was Yes.
      EXPECT_EQ(asked.size(), 1);
      EXPECT_EQ(ReadFile(f.out + "/images/site.css"), c.userKeeps);
    }
  }
}
