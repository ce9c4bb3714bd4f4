#pragma once
// Names for files gathered from several places into one folder (a compiled
// show, a CD front end's "img" folder, a web export, an imported project)
// that stay distinct in any capitals. The archive stores names lower-cased,
// the players look names up without regard to case, and a folder burnt to a
// disc or published on another system may not tell capitals apart: two
// different files of one name in other capitals would end as one.
//
// Typical use
//   TDistinctNames names;
//   names.Reserve("Options.ini");
//   const QString a = names.NameFor(FileIdentity(p1), "IMG_0001.JPG");  // "IMG_0001.JPG"
//   const QString b = names.NameFor(FileIdentity(p2), "img_0001.jpg");  // "img_0001 (2).jpg"
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace mq {

// The first of name, "<stem> (2)<ext>", "<stem> (3)<ext>", ... for which
// taken gives false. The stem gives way, whole characters at a time, so the
// name stays within 255 bytes.
QString FreeName(const QString& name, const std::function<bool(const QString&)>& taken);
// The first numbered name "<stem> (k)<ext>", k from max(from, 2) on, for
// which taken gives false; from is left at the next k, so a caller that
// numbers many files of one name looks at each number once.
QString NumberedName(const QString& name, const std::function<bool(const QString&)>& taken, int& from);

// What names one file on disk (its device and inode), or the path itself for
// a name that leads to no file: two names of one file give the same text.
QString FileIdentity(const QString& path);

class TDistinctNames {
 public:
  // Keeps a name for a file of the caller's own: no file gets it.
  void Reserve(const QString& name);
  // The name of a file (identity as FileIdentity gives it): the name it got
  // before, else wanted when no other file holds it in any capitals, else
  // the first free "<stem> (2)<ext>", ...
  QString NameFor(const QString& identity, const QString& wanted);
  bool Taken(const QString& name) const;
  // True once the file has its name.
  bool Holds(const QString& identity) const { return byIdentity_.contains(identity); }

 private:
  QSet<QString> taken_;                // lower-cased
  QHash<QString, QString> byIdentity_;  // identity -> its name
};

}  // namespace mq
