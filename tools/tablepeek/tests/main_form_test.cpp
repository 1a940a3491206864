/*
 * Drives the tool's window under a running Qt application: its fixed layout, a click that runs the
 * reader over a prepared "qry" folder, and a run that fails. WorkFolder must come before the run,
 * since it sets the current directory and collects the dialogs.
 */
#include "tools/tablepeek/ui/main_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "testing/qt_app.h"
#include "tools/tablepeek/tests/work_folder.h"

namespace {

// Registered during static initialisation, so the environment is set up before the first test
// builds a widget; GoogleTest owns the object.
[[maybe_unused]] ::testing::Environment* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new tavu_testing::QtAppEnvironment);

using Tablepeek::Forms::Main::TForm1;

TEST(TablepeekForm, LayoutAsDesigned) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), "Form1");
  EXPECT_EQ(form.size(), QSize(209, 119));
  EXPECT_EQ(form.Button1()->text(), "분석");
  EXPECT_EQ(form.Button1()->geometry(), QRect(64, 48, 75, 25));
}

TEST(TablepeekForm, ClickingTheButtonRunsOverQryAndShowsTheBox) {
  tablepeek_test::WorkFolder work;
  work.Write("qry/dso/DSO1.qry",
             "BEGIN_FUNCTION_MAP\n.DSO, t, DSO1\nBEGIN_DATA_MAP\nInBlock1, i, input;\nbegin\n"
             "d, a, a, string, 1\nend\nEND_DATA_MAP\nEND_FUNCTION_MAP\n");
  TForm1 form;
  form.show();
  QTest::mouseClick(form.Button1(), Qt::LeftButton);
  EXPECT_TRUE(work.Exists("_dev/DSO1.json"));
  EXPECT_TRUE(work.Exists("_dev/DSO1.pas"));
  const auto boxes = work.Dialogs().Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "분석 완료");
  EXPECT_EQ(boxes[0].timeoutMs, 3000);
  EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Information);
}

TEST(TablepeekForm, AFaultOfTheRunShowsTheErrorBox) {
  tablepeek_test::WorkFolder work;  // no "qry" here
  TForm1 form;
  // The handler is called directly here: the exception of the missing folder must end in the box
  // and not leave Button1Click.
  form.Button1Click();
  const auto boxes = work.Dialogs().Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The specified path was not found");
  EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Error);
}

}  // namespace
