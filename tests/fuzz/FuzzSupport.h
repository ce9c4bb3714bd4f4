#pragma once
// Small helpers the fuzz targets share: a scratch folder of the run, inputs
// written as files for readers that take a path, an offscreen application
// for readers that need one, and the check that nothing appeared outside a
// destination.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace mqfuzz {

inline const QString& Scratch() {
  static QTemporaryDir dir;
  static const QString path = dir.path();
  return path;
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the input as Scratch()/name and returns its path.
inline QString AsFile(const QString& name, const uint8_t* data, size_t size) {
  const QString path = Scratch() + u'/' + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  if (size) f.write(reinterpret_cast<const char*>(data), qint64(size));
  f.close();
  return path;
}

// The process's application object, offscreen (fonts and text documents
// need a GUI application). Widgets-based targets make their own.
template <class App = QGuiApplication>
inline void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static App* app = new App(argc, argv);
  (void)app;
}

// Aborts (a finding) when folder holds any entry besides those allowed.
inline void OnlyThese(const QString& folder, const QStringList& allowed) {
  const QStringList found =
      QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& f : found) {
    if (!allowed.contains(f)) {
      std::fprintf(stderr, "outside the destination: %s/%s\n", qPrintable(folder), qPrintable(f));
      std::abort();
    }
  }
}

}  // namespace mqfuzz
