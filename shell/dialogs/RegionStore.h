#pragma once
// Hot regions of one slide picture as the show options file holds them:
// section = the picture's bare file name, "Total" = N, "Region0".."Region<N-1>"
// = five comma-separated, double-quoted fields x1, y1, x2, y2, action.
#include "platform/BigIni.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace mq {

struct TRegionRec {
  QString Kind = QStringLiteral("Region");  // the row caption, always "Region"
  QString X1, Y1, X2, Y2;                    // decimal texts as stored
  QString Action;
  bool operator==(const TRegionRec&) const = default;
};

// Splits a text by the comma-text rules: commas separate items, and so do
// blanks and control characters outside quotes; an item that begins with a
// double quote runs to the next lone quote (a doubled quote is one quote);
// two commas in a row give an empty item; a final comma gives an empty item.
QStringList SplitRegionFields(const QString& text);

// A field between double quotes with inner quotes doubled.
QString QuoteField(const QString& field);

// The most regions read from one section.
constexpr int kMaxRegions = 10000;

// The section of a slide file: its bare file name.
QString RegionSection(const QString& slideFileName);

// Reads the regions of a section; entries with fewer than four fields are skipped.
std::vector<TRegionRec> ReadRegions(const TBigIniFile& ini, const QString& section);
// Erases the section and writes the regions and "Total" (also when 0).
void WriteRegions(TBigIniFile& ini, const QString& section, const std::vector<TRegionRec>& regions);

}  // namespace mq
