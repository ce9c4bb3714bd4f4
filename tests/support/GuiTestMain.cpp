// main() for tests that need a QApplication (widgets, painting, events).
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/System.h"

int main(int argc, char** argv) {
  // A file-size limit fails the write instead of ending the process, as in the programs.
  mq::IgnoreFileSizeLimitSignal();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
