/*
 * Checks that a saved file's extension follows the chosen file type, first from the filter text
 * alone and then through a real modal file dialog. The dialog test queues its key presses before
 * it calls ask_save_path, since that call gives back a path only after the dialog has been
 * accepted.
 */
#include "widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>

namespace orlenta {
namespace {

struct Suffix_Case {
  const char* name;
  const char* filter;
  const char* suffix;
};

class Filter_Suffix : public ::testing::TestWithParam<Suffix_Case> {};

TEST_P(Filter_Suffix, IsTheFirstPatternsExtension) {
  // The second argument is the fallback: patterns whose extension is a wildcard, "*.*" and "*",
  // must yield "png", while "*.svg *.pdf" yields "svg" from its first pattern.
  EXPECT_EQ(filter_suffix(QString::fromLatin1(GetParam().filter), QStringLiteral("png")),
            QString::fromLatin1(GetParam().suffix));
}

INSTANTIATE_TEST_SUITE_P(Filters, Filter_Suffix,
                         ::testing::Values(Suffix_Case{"Png", "PNG files (*.png)", "png"},
                                           Suffix_Case{"Jpeg", "JPEG files (*.jpg)", "jpg"},
                                           Suffix_Case{"Tiff", "TIFF files (*.tif)", "tif"},
                                           Suffix_Case{"Several", "Pictures (*.svg *.pdf)", "svg"},
                                           Suffix_Case{"All_Files", "All files (*.*)", "png"},
                                           Suffix_Case{"Any_Name", "Anything (*)", "png"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The real dialog, driven as a user would: choose the JPEG type, type a bare name, accept.
TEST(Modal_Dialogs, ChosenFileTypeGivesTheExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList filters{"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)",
                            "All files (*.*)"};
  for (int choice = 0; choice < filters.size(); ++choice) {
    // The zero timer fires once the dialog's own event loop runs, so it must be set before the
    // call that blocks. Capturing by reference works because choice and dir outlive that call.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(dir.path());
      // These object names belong to Qt's own widget dialog; a native platform dialog has no such
      // children to find.
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      // One Down press moves one row from the first filter, so choice 2 presses twice and lands on
      // TIFF.
      for (int step = 0; step < choice; ++step) {
        QTest::keyClick(types, Qt::Key_Down);
      }
      ASSERT_EQ(types->currentIndex(), choice);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("pattern"));
      QTest::keyClick(name, Qt::Key_Return);
    });
    Modal_Dialogs dialogs;
    const std::optional<QString> path =
        dialogs.ask_save_path(nullptr, QStringLiteral("Save Fig"), QStringLiteral("png"), filters);
    ASSERT_TRUE(path.has_value()) << choice;
    // Listed in the order of filters; the last, "*.*", names no extension and takes the default
    // "png".
    const char* expected[] = {"pattern.png", "pattern.jpg", "pattern.tif", "pattern.png"};
    EXPECT_TRUE(path->endsWith(QString::fromLatin1(expected[choice]))) << path->toStdString();
  }
}

}  // namespace
}  // namespace orlenta
