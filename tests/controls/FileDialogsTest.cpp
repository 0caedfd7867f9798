#include "controls/FileDialogs.h"
#include "support/Screenshot.h"
#include "support/TempProgramDir.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(FileDialogs, EachFilterReadsAsANameWithItsPatternOnce) {
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Файл конфигурации( *.cfg) (*.cfg)", "Файл конфигурации (*.cfg)"},
        {"Файл конфигурации (*.cfg)", "Файл конфигурации (*.cfg)"},
        {"АЧХ,дБ(*.9af)", "АЧХ,дБ (*.9af)"},
        {"*.9wf (*.9wf)", "Файлы (*.9wf)"},
        {"(*.jpg)", "Файлы (*.jpg)"},
        {"*.cfg", "Файлы (*.cfg)"},
        {"Рисунки (*.jpg *.bmp)", "Рисунки (*.jpg *.bmp)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanFileFilters({QString::fromUtf8(c.given)}), QStringList{QString::fromUtf8(c.shown)}) << c.given;
    EXPECT_EQ(CleanFileFilters({QString(), QStringLiteral(" ")}), QStringList());
}

// Under any environment language the dialog's own columns are Russian and wide enough for their texts,
// and the program's numbers keep the C locale once the dialog has closed.
TEST(FileDialogs, TheFileListSpeaksRussianInFullColumns) {
    TempProgramDir dir;
    dir.write(QStringLiteral("b.cfg"), QByteArray(5000, '\0')); // no text: its type is unknown
    dir.write(QStringLiteral("a.txt"), QByteArray("abc\n"));
    QDir().mkpath(dir.path(QStringLiteral("Папка")));
    const QString folder = QFileInfo(dir.path(QStringLiteral("b.cfg"))).absolutePath();
    // The program's default locale, as it sets it at start for its numbers.
    const QLocale environment;
    QLocale::setDefault(QLocale::c());

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder,
                       QStringLiteral("Файл конфигурации( *.cfg) (*.cfg);;Все файлы (*)"));
    dialog.setViewMode(QFileDialog::Detail);
    QMap<QString, QStringList> rows;
    QStringList filters;
    bool fullColumns = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QAbstractItemModel *model = view->model();
        QElapsedTimer waited;
        waited.start();
        dialog.selectNameFilter(QStringLiteral("Все файлы (*)"));
        while (model->rowCount(view->rootIndex()) < 3 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The file system model fills its details in a thread of its own.
        while (waited.elapsed() < 60000) {
            rows.clear();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                QStringList texts;
                for (int column = 0; column < 4; ++column)
                    texts << model->index(row, column, view->rootIndex()).data().toString();
                rows.insert(texts.constFirst(), texts);
            }
            if (rows.value(QStringLiteral("a.txt")).value(2) != QString() &&
                rows.value(QStringLiteral("b.cfg")).value(2) != QString())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QCoreApplication::processEvents();
        fullColumns = !rows.isEmpty();
        for (const QStringList &texts : std::as_const(rows))
            for (int column = 1; column < 4; ++column)
                fullColumns = fullColumns && view->header()->sectionSize(column) >
                                                 view->fontMetrics().horizontalAdvance(texts.value(column));
        if (auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
        SaveScreenshot(dialog, QStringLiteral("file_dialog"));
        dialog.reject();
    });
    EXPECT_EQ(ExecFileDialog(dialog), int(QDialog::Rejected));

    EXPECT_EQ(QLocale().language(), QLocale::C) << "the C locale comes back";
    QLocale::setDefault(environment);
    // 5000 bytes are 4.8828 KiB; sizes under a kilobyte are counted in bytes.
    EXPECT_EQ(rows.value(QStringLiteral("b.cfg")).value(1), QStringLiteral("4,88 КБ"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(1), QStringLiteral("4 байт"));
    EXPECT_EQ(rows.value(QStringLiteral("Папка")).value(1), QString());
    EXPECT_EQ(rows.value(QStringLiteral("Папка")).value(2), QStringLiteral("Папка"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(2), QStringLiteral("Текстовый документ"));
    EXPECT_EQ(rows.value(QStringLiteral("b.cfg")).value(2), QStringLiteral("Неизвестно"));
    const QDateTime modified = QFileInfo(dir.path(QStringLiteral("a.txt"))).lastModified();
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(3), modified.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    EXPECT_TRUE(fullColumns) << "no text of the size, type and date columns is cut";
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Файл конфигурации (*.cfg)"), QStringLiteral("Все файлы (*)")}));
}

} // namespace
