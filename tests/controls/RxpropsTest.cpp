/*
 * Tests the property store. TPropsStorage turns published properties of one object into texts and
 * back through four callbacks, which are backed here by a plain map. UpdateStoredList matches
 * "Component.Property" lines to a form's children. TFormStorage saves listed properties and named
 * stored values to an ini file under its section, then restores them. Each test sets known values,
 * stores or loads, and compares the resulting texts or properties.
 */
#include "controls/Rxprops.h"
#include "controls/Placemnt.h"
#include "platform/IniFile.h"
#include "support/TempProgramDir.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Published properties of the kinds the store knows, on one object.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(qlonglong Big MEMBER Big)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Gain MEMBER Gain)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QFrame::Shape Shape MEMBER Shape)
    Q_PROPERTY(Qt::Alignment Alignment MEMBER Alignment)
    Q_PROPERTY(QObject *Partner MEMBER Partner)
public:
    // Each property is bound to its field by MEMBER, so the store reads and writes these fields
    // through the meta-object with no accessors. Together they cover integer, long, bool,
    // floating, char, string, enum, flag-set and object-reference kinds.
    int Count = 0;
    qlonglong Big = 0;
    bool Enabled = false;
    double Ratio = 0;
    float Gain = 0;
    QChar Letter;
    QString Caption;
    QFrame::Shape Shape = QFrame::NoFrame;
    Qt::Alignment Alignment;
    QObject *Partner = nullptr;
};

// A property storage over a plain map of "section/key" texts.
struct MapStorage {
    // The object may be nullptr. The component-reference test passes null because LoadObjectsProps
    // takes each object from its list entry.
    explicit MapStorage(QObject *object) {
        storage.AObject = object;
        storage.Section = QStringLiteral("S");
        // Keys join section and key with a slash, so section "S" and key "Count" give "S/Count". A
        // key that is not in the map yields def.
        storage.OnReadString = [this](const QString &section, const QString &key, const QString &def) {
            return values.value(section + u'/' + key, def);
        };
        storage.OnWriteString = [this](const QString &section, const QString &key, const QString &value) {
            values[section + u'/' + key] = value;
        };
        // values.keys() returns a separate list, so removing entries inside the loop does not
        // disturb the iteration. Matching on section plus '/' means erasing "S.Lines" drops
        // "S.Lines/Count" but leaves "S/Count" alone.
        storage.OnEraseSection = [this](const QString &section) {
            for (const QString &key : values.keys())
                if (key.startsWith(section + u'/'))
                    values.remove(key);
        };
        // Notes each key whose text the store could not read, so a case can check exactly which
        // keys were reported.
        storage.OnUnreadable = [this](const QString &section, const QString &key) {
            unreadable << section + u'/' + key;
        };
    }
    // The callbacks capture this, so they keep referring to this MapStorage's values and
    // unreadable list.
    TPropsStorage storage;
    QMap<QString, QString> values;
    QStringList unreadable;
};

// Stores every kind and checks the text each gets. Enabled becomes "True" and 1e20f becomes
// "1E20". The caption loses its surrounding spaces. The enum is written by its key name and the
// flag set as a bracketed list. The null reference becomes "(null)". "NoSuch" names no property,
// so it adds no key.
TEST(PropsStorage, EachKindIsWrittenAsItsText) {
    Sample sample;
    sample.Count = -12;
    // 5000000000 does not fit a 32-bit int, so this checks that the long path keeps every digit.
    sample.Big = 5000000000LL;
    sample.Enabled = true;
    sample.Ratio = 0.1;
    sample.Gain = 1e20f;
    sample.Letter = u'Ж';
    sample.Caption = QStringLiteral("  Канал 1  ");
    sample.Shape = QFrame::Panel;
    sample.Alignment = Qt::AlignVCenter | Qt::AlignLeft;
    MapStorage map(&sample);
    map.storage.StoreProperties(
        {"Count", "Big", "Enabled", "Ratio", "Gain", "Letter", "Caption", "Shape", "Alignment", "Partner", "NoSuch"});
    const QMap<QString, QString> expected = {
        {"S/Count", "-12"},       {"S/Big", "5000000000"}, {"S/Enabled", "True"},
        {"S/Ratio", "0.1"},       {"S/Gain", "1E20"},      {"S/Letter", "Ж"},
        {"S/Caption", "Канал 1"}, {"S/Shape", "Panel"},    {"S/Alignment", "[AlignLeft,AlignVCenter]"},
        {"S/Partner", "(null)"},
    };
    EXPECT_EQ(map.values, expected);
}

// Each case builds a fresh Sample with known starting values. It sets only the named key, or
// leaves it absent, then loads that one name.
TEST(PropsStorage, TextsReadBackOrLeaveThePropertyAsItIs) {
    // A text that is no value of the property's kind leaves the property as a missing key does, and is told.
    struct Case {
        const char *name;
        const char *text; // nullptr: the key is absent
        QVariant expected;
        // Whether the store should report this key through OnUnreadable.
        bool unreadable = false;
    };
    // The cases show these rules. Enum names match regardless of case, so "box" gives Box. "2,5"
    // is no double, so Ratio keeps 1.5. An empty Count is reported, but an absent key is not. An
    // empty Letter keeps 'q' silently, while "xyz" takes its first char. Flags read without
    // brackets when separated by commas. One unknown flag name rejects the whole set, keeping
    // AlignLeft.
    const Case cases[] = {
        {"Count", "42", 42},
        {"Count", "letters", 7, true},
        {"Count", "", 7, true},
        {"Count", nullptr, 7},
        {"Big", "x", 9, true},
        {"Enabled", "true", true},
        {"Enabled", "FALSE", false},
        {"Enabled", "maybe", true, true},
        {"Ratio", "2.5", 2.5},
        {"Ratio", "2,5", 1.5, true},
        {"Shape", "box", int(QFrame::Box)},
        {"Shape", "Oval", int(QFrame::Panel), true},
        {"Letter", "", QChar(u'q')},
        {"Letter", "xyz", QChar(u'x')},
        {"Caption", "  padded  ", QStringLiteral("padded")},
        {"Alignment", "AlignRight, AlignTop", int(Qt::AlignRight | Qt::AlignTop)},
        {"Alignment", "[AlignRight AlignTop NoSuchFlag]", int(Qt::AlignLeft), true},
    };
    for (const Case &c : cases) {
        Sample sample;
        sample.Count = 7;
        sample.Big = 9;
        sample.Enabled = true;
        sample.Ratio = 1.5;
        sample.Shape = QFrame::Panel;
        sample.Letter = u'q';
        sample.Alignment = Qt::AlignLeft;
        MapStorage map(&sample);
        if (c.text)
            map.values[QStringLiteral("S/") + QString::fromLatin1(c.name)] = QString::fromUtf8(c.text);
        map.storage.LoadProperties({QString::fromLatin1(c.name)});
        QVariant value = sample.property(c.name);
        // Enums and flag sets come back as their own types, so they are compared as int whenever
        // the expected value is an int.
        if (c.expected.typeId() == QMetaType::Int)
            value = value.toInt();
        EXPECT_EQ(value, c.expected) << c.name << " = " << (c.text ? c.text : "(absent)");
        EXPECT_EQ(map.unreadable,
                  c.unreadable ? QStringList{QStringLiteral("S/") + QString::fromLatin1(c.name)} : QStringList{})
            << c.name << " = " << (c.text ? c.text : "(absent)");
    }
}

// The line "Sample1.Partner" is kept under the key "Sample1_Partner". The stored name "timer1"
// finds the child "Timer1" regardless of case. Storing writes back the object's own name,
// "Timer1". "(NULL)" in any letter case sets the reference to null.
TEST(PropsStorage, ComponentReferenceNoneIsWrittenAndReadAsNull) {
    QWidget form;
    auto *partner = new QObject(&form);
    partner->setObjectName(QStringLiteral("Timer1"));
    auto *sample = new Sample;
    sample->setParent(&form);
    sample->setObjectName(QStringLiteral("Sample1"));
    TStoredPropList list = {{QStringLiteral("Sample1.Partner"), sample}};

    MapStorage map(nullptr);
    map.values[QStringLiteral("S/Sample1_Partner")] = QStringLiteral("timer1");
    map.storage.LoadObjectsProps(&form, list);
    EXPECT_EQ(sample->Partner, partner);
    map.storage.StoreObjectsProps(&form, list);
    EXPECT_EQ(map.values.value(QStringLiteral("S/Sample1_Partner")), "Timer1");

    map.values[QStringLiteral("S/Sample1_Partner")] = QStringLiteral("(NULL)");
    map.storage.LoadObjectsProps(&form, list);
    EXPECT_EQ(sample->Partner, nullptr);
}

// A string list is kept in the sub-section "S.Lines" as a Count plus Item0, Item1 and so on.
// Storing an empty list erases that sub-section, including the Count of 5 set beforehand, and
// writes nothing in its place.
TEST(PropsStorage, EmptyStringListLeavesNoSubSectionAndKeepsTheLinesAtRestore) {
    QPlainTextEdit memo;
    MapStorage map(&memo);
    map.values[QStringLiteral("S.Lines/Count")] = QStringLiteral("5");
    map.storage.StoreProperties({"Lines"});
    EXPECT_TRUE(map.values.isEmpty());

    memo.setPlainText(QStringLiteral("one\ntwo"));
    map.storage.StoreProperties({"Lines"});
    EXPECT_EQ(map.values,
              (QMap<QString, QString>{{"S.Lines/Count", "2"}, {"S.Lines/Item0", "one"}, {"S.Lines/Item1", "two"}}));

    // With the sub-section gone, loading leaves the memo's text as it was.
    map.values.clear();
    memo.setPlainText(QStringLiteral("kept"));
    map.storage.LoadProperties({"Lines"});
    EXPECT_EQ(memo.toPlainText(), "kept");
}

// With true, lines are dropped if their component is missing, they have no dot, the component name
// is empty or the property is blank. "memo1.Height" still finds Memo1 regardless of case, so two
// lines remain.
TEST(StoredList, LinesAreResolvedCleanedAndRenamed) {
    QWidget form;
    auto *memo = new QWidget(&form);
    memo->setObjectName(QStringLiteral("Memo1"));
    TStoredPropList list;
    for (const char *line : {"Memo1.Width", "Missing.Width", "NoDot", ".Width", "Memo1. ", "memo1.Height"})
        list.push_back({QString::fromLatin1(line), nullptr});
    UpdateStoredList(&form, list, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].component, memo);
    EXPECT_EQ(list[1].component, memo);

    // With false, the lines take the component's current name.
    memo->setObjectName(QStringLiteral("Memo2"));
    UpdateStoredList(&form, list, false);
    EXPECT_EQ(list[0].line, "Memo2.Width");
    EXPECT_EQ(list[1].line, "Memo2.Height");

    // Once the memo is deleted, the lines that pointed at it go too.
    delete memo;
    UpdateStoredList(&form, list, false);
    EXPECT_TRUE(list.empty());
}

// Keys are the component name, an underscore and the property name, under the given section.
// Options is written as a bracketed set. ActivePage is written as the object name of the current
// page.
TEST(FormStorage, OptionsSetAndActivePageGoThroughTheWindowsSection) {
    TempProgramDir dir;
    const QString iniName = dir.path(QStringLiteral("R9.ini"));
    QWidget form;
    auto *pages = new QTabWidget(&form);
    pages->setObjectName(QStringLiteral("PageControl1"));
    for (const char *name : {"TabSheet_Common", "TabSheet_Gen"}) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        pages->addTab(page, QString::fromLatin1(name));
    }
    // The form owns the storage and deletes it along with itself.
    auto *storage = new TFormStorage(&form);
    storage->setObjectName(QStringLiteral("FormStorage1"));
    storage->SetIniFileName(iniName);
    storage->SetIniSection(QStringLiteral("Настройки"));
    storage->SetActive(false);
    storage->SetStoredProps({"FormStorage1.Options", "PageControl1.ActivePage"});
    pages->setCurrentIndex(1);
    storage->SaveFormPlacement();

    TIniFile ini(iniName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Настройки"), QStringLiteral("FormStorage1_Options"), QString()),
              "[fpState,fpPosition]");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Настройки"), QStringLiteral("PageControl1_ActivePage"), QString()),
              "TabSheet_Gen");

    // Reading accepts a space-separated set without brackets. Restore sets Options to exactly this
    // set, and it moves the page control back to page 1.
    ini.WriteString(QStringLiteral("Настройки"), QStringLiteral("FormStorage1_Options"),
                    QStringLiteral("fpState fpActiveControl"));
    pages->setCurrentIndex(0);
    storage->RestoreFormPlacement();
    EXPECT_EQ(storage->Options(), TFormPlacement::fpState | TFormPlacement::fpActiveControl);
    EXPECT_EQ(pages->currentIndex(), 1);
}

// A value with a KeyString is written scrambled with that key, while Plain is written as plain
// text. Names are unique regardless of case, so "PASSWORD" throws std::invalid_argument and
// "password" finds the stored value.
TEST(FormStorage, StoredValuesAreScrambledWithTheirKeyAndNamesAreUnique) {
    TempProgramDir dir;
    const QString iniName = dir.path(QStringLiteral("R9.ini"));
    QWidget form;
    TFormStorage storage(&form);
    storage.SetIniFileName(iniName);
    storage.SetIniSection(QStringLiteral("Form"));
    storage.SetActive(false);
    TStoredValue *secret = storage.AddStoredValue(QStringLiteral("Password"));
    secret->KeyString = QStringLiteral("key");
    secret->Value = QStringLiteral("Привет");
    storage.AddStoredValue(QStringLiteral("Plain"))->Value = 12;
    EXPECT_THROW(storage.AddStoredValue(QStringLiteral("PASSWORD")), std::invalid_argument);
    storage.SaveFormPlacement();

    TIniFile ini(iniName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Form"), QStringLiteral("Password"), QString()), "a4959189808b");
    EXPECT_EQ(ini.ReadString(QStringLiteral("Form"), QStringLiteral("Plain"), QString()), "12");
    // The value is cleared first, so the later check shows it really came back from the file.
    secret->Value.clear();
    storage.RestoreFormPlacement();
    EXPECT_EQ(storage.StoredValue(QStringLiteral("password"))->Value.toString(), "Привет");
}

// A kept place moves a control that stands free in its window; one that the window's layout places (in a row
// of a nested layout, too) stays where the layout put it, shown or not yet.
TEST(FormStorage, AKeptPlaceMovesOnlyControlsNoLayoutPlaces) {
    // The check runs twice, once with the form hidden and once shown.
    TempProgramDir dir;
    const QString iniName = dir.path(QStringLiteral("R9.ini"));
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        QWidget form;
        form.resize(400, 200);
        // The row is nested inside the column layout. Free is a child of the form but belongs to
        // no layout.
        auto *row = new QHBoxLayout;
        auto *first = new QFrame;
        auto *laidOut = new QFrame;
        laidOut->setObjectName(QStringLiteral("LaidOut"));
        row->addWidget(first);
        row->addWidget(laidOut);
        auto *column = new QVBoxLayout(&form);
        column->addLayout(row);
        auto *free = new QFrame(&form);
        free->setObjectName(QStringLiteral("Free"));
        free->setGeometry(0, 150, 20, 20);
        auto *storage = new TFormStorage(&form);
        storage->SetIniFileName(iniName);
        storage->SetIniSection(QStringLiteral("Form"));
        storage->SetActive(false);
        storage->SetStoredProps({"LaidOut.Left", "LaidOut.Top", "Free.Left", "Free.Top"});
        if (shown)
            form.show();
        // Activating the layout gives LaidOut its layout position before that position is
        // recorded.
        column->activate();
        const QPoint laidOutPlace = laidOut->pos();
        {
            TIniFile ini(iniName);
            for (const char *name : {"LaidOut", "Free"}) {
                ini.WriteInteger(QStringLiteral("Form"), QString::fromLatin1(name) + QStringLiteral("_Left"), 300);
                ini.WriteInteger(QStringLiteral("Form"), QString::fromLatin1(name) + QStringLiteral("_Top"), 90);
            }
            ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("FormVersion"), 0);
        }
        storage->RestoreFormPlacement();
        // LaidOut keeps the layout's place despite the stored 300, 90, while Free moves to it.
        EXPECT_EQ(laidOut->pos(), laidOutPlace);
        EXPECT_EQ(free->pos(), QPoint(300, 90));
    }
}

} // namespace

#include "RxpropsTest.moc"
