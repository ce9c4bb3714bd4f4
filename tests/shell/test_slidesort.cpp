// Sorting the slide list by a column: one order whatever the rows' order was
// before, the same order when sorted again, numbers by value only in columns
// that hold nothing but decimal numbers.
#include "shell/MovraProject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "SlideRows.h"

using namespace mq;

namespace {

QStringList ColumnAfterSort(const QStringList& values, int column, bool ascending) {
  std::vector<TSlideRec> rows;
  for (int i = 0; i < values.size(); ++i) {
    TSlideRec r = mqtest::Row(QStringLiteral("s%1.jpg").arg(i));
    if (column == 0) r.FileName = values[i];
    else r.Fields[size_t(column - 1)] = values[i];
    rows.push_back(r);
  }
  TSlideList l;
  l.SetRows(rows);
  l.Sort(column, ascending);
  QStringList out;
  for (const TSlideRec& r : l.Rows()) out << TSlideList::ColumnText(r, column);
  return out;
}

struct SortCase {
  const char* what;
  int column;
  QStringList values;
  QStringList ascending;  // empty: only the invariants are checked
};

}  // namespace

TEST(SlideSort, OneOrderWhateverTheStartingOrder) {
  const SortCase cases[] = {
      {"decimal numbers by value, unset first", 3, {"10", "9", "", "-3", "007", "7", "100"},
       {"", "-3", "007", "7", "9", "10", "100"}},
      {"numbers longer than any integer type", 3, {"123456789012345678901234567890", "99", "-123456789012345678901"},
       {"-123456789012345678901", "99", "123456789012345678901234567890"}},
      {"hexadecimal texts make the column a text column", 2, {"$1F", "0x2", "10", "9", "3"}, {}},
      {"numbers mixed with words", 1, {"10", "apple", "9", "Banana", "2", "", "apple"}, {}},
      {"names equal but for case", 0, {"b.jpg", "A.jpg", "a.jpg", "B.jpg", "a.JPG"}, {}},
  };
  std::mt19937 rng(17);
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool asc : {true, false}) {
      const QStringList first = ColumnAfterSort(c.values, c.column, asc);
      if (!c.ascending.isEmpty()) {
        QStringList want = c.ascending;
        if (!asc) std::reverse(want.begin(), want.end());
        // "007" and "7" are one value: the text decides, "007" first.
        EXPECT_EQ(first, want);
      }
      // Sorting the sorted rows again changes nothing.
      EXPECT_EQ(ColumnAfterSort(first, c.column, asc), first);
      // Any starting order gives the same result.
      QStringList shuffled = c.values;
      for (int k = 0; k < 20; ++k) {
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(ColumnAfterSort(shuffled, c.column, asc), first);
      }
    }
  }
}

TEST(SlideSort, TextColumnsUseTheCollatorNotTheValue) {
  // "$1F" (31) and "0x2" (2) read as numbers elsewhere, but here they are
  // texts, and so is every other value of their column.
  const QStringList sorted = ColumnAfterSort({"9", "$1F", "10", "0x2"}, 2, true);
  EXPECT_LT(sorted.indexOf("10"), sorted.indexOf("9"));
  EXPECT_LT(sorted.indexOf("0x2"), sorted.indexOf("10"));
}

TEST(SlideSort, RowsKeepTheirFieldsAndSelectionWhenEqualKeysStay) {
  TSlideList l;
  TSlideRec a = mqtest::Row("a.jpg", "a"), b = mqtest::Row("b.jpg", "b"), c = mqtest::Row("c.jpg", "c");
  a.Fields[sfInterval] = "10";
  b.Fields[sfInterval] = "5";
  c.Fields[sfInterval] = "10";
  l.SetRows({a, b, c});
  l.SetSelected(2, true);
  l.Sort(3, true);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Row(0), b);
  EXPECT_EQ(l.Row(1), a);  // equal texts keep their order
  EXPECT_EQ(l.Row(2), c);
  EXPECT_EQ(l.SelectedRow(), 2);
}
