#pragma once
// Show files of the other slide-show product (".qmvzt", INI text with the
// sections "Options", "Header" and "Files") turned into show options and into
// a project container the main window opens.
//
// Typical use
//   const QString project = ForeignProjectFileName(source);  // a name not taken yet
//   QString error;
//   if (BuildForeignProject(source, project, &error)) LoadProject(project);
#include "platform/BigIni.h"

#include <QString>

namespace mq {

// The most rows a converted show gets, whatever its "Number" says.
constexpr int kMaxForeignRows = 100000;

// The show options of the converted show, in the layout of "project.ini":
// section "O" from the source's "Options" with fixed defaults, "Header" /
// "Number", and Number + 1 rows (keys "0" .. Number) of the row sections.
// "F" holds the source's file entries unchanged. Nothing is written to disk.
TBigIniFile ConvertForeignShow(const QString& source);

// The project file for a source: its path with the extension ".mqp"; when
// that file exists, the first of "<name> (2).mqp", "<name> (3).mqp", ... that
// does not, so no existing project is ever written over.
QString ForeignProjectFileName(const QString& source);

// Writes a new project container at target holding the converted options as
// "project.ini" and copies of the listed files that can be found: a file's
// entry as it stands, or else its bare name looked up (without regard to case)
// in the source's folder. "F" then holds bare names. Fails, leaving any
// existing file alone, when target exists or anything cannot be written.
bool BuildForeignProject(const QString& source, const QString& target, QString* error = nullptr);

}  // namespace mq
