#pragma once
// Helpers of the archive tests: the independent Python tool, archive bytes
// built by hand, and a recording of the component's events.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "archive/backup.h"

namespace arctest {

// Runs tests/archive/archive_tool.py with the arguments; stdout on success,
// a failed expectation otherwise.
QByteArray Tool(const QStringList& args);
// Parses an archive with the independent tool; entry i's data land in outDir/i.
QJsonObject Parse(const QString& archive, const QString& outDir);

// Little-endian pieces of hand-made archives.
QByteArray I32(int32_t v);
QByteArray Header(const QByteArray& title = "", int32_t total = 0, int32_t count = 0);
QByteArray Entry(const QByteArray& name, int32_t date, const QByteArray& segment);
QByteArray Segment(const std::vector<QByteArray>& blocks);  // each block: count + bytes, made by Block()/Raw()
QByteArray Block(const QByteArray& piece, int level = 6);    // a zlib stream block
QByteArray Raw(const QByteArray& piece);                     // a raw block
QByteArray Zlib(const QByteArray& data, int level = 6);

// Records the component's events.
struct Events {
  std::vector<std::pair<QString, int>> progress;
  std::vector<std::pair<int32_t, QString>> errors;
  std::vector<int> disks;
  QStringList restored;
  void Attach(mq::TBackupFile& f);
};

// Sets a file's modification time (local time, the fixed test zone).
void SetTime(const QString& path, const QDateTime& t);
// Every file below a folder, relative, sorted.
QStringList FilesBelow(const QString& folder);

}  // namespace arctest
