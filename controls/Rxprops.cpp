/*
 * Turns form components' properties into INI text and back. A registry of built-in accessors is
 * searched first, then the object's own readable and writable Qt properties. The registry covers
 * geometry, visibility, tags, tab pages, text lines and combo items, and RegisterStoredProperty
 * can extend it. Each accessor carries a kind that decides how its value becomes text and back.
 * TPropsStorage walks a list of "Component.Property" lines, sets AObject and Prefix for each
 * component, and stores or loads each property through its On... callbacks, which are its only
 * link to the file; string lists get their own sub-section.
 */
#include "controls/Rxprops.h"

#include "controls/Strutils.h"
#include "controls/WindowPlacement.h"
#include "platform/NumberFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <bit>

// Joins component name and property name in keys, as in "Memo1_Width".
const QString sPropNameDelimiter = QStringLiteral("_");

namespace {

struct RegisteredProperty {
    const char *className;
    QString name;
    TPropAccess access;
};

TPropAccess Access(TPropKind kind, std::function<QVariant(const QObject *)> read,
                   std::function<void(QObject *, const QVariant &)> write) {
    TPropAccess access;
    access.kind = kind;
    access.read = std::move(read);
    access.write = std::move(write);
    return access;
}

// These casts rely on the registry's class names: accessors registered for "QWidget" run only on
// objects that inherit it.
const QWidget *Widget(const QObject *object) {
    return static_cast<const QWidget *>(object);
}

QWidget *Widget(QObject *object) {
    return static_cast<QWidget *>(object);
}

// Nested layouts are searched too, so a widget in a sub-layout counts as laid out.
bool LayoutHolds(const QLayout *layout, const QWidget *widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && LayoutHolds(item->layout(), widget)))
            return true;
    }
    return false;
}

// A control that its window's layout places keeps the place the layout gave it: a kept place, taken from
// a run where its neighbours were wider, would push it past the window's edge until the next resize.
void MoveUnlessLaidOut(QWidget *widget, QPoint place) {
    const QWidget *parent = widget->parentWidget();
    if (parent && parent->layout() && LayoutHolds(parent->layout(), widget))
        return;
    widget->move(place);
}

std::vector<RegisteredProperty> BuiltInProperties() {
    std::vector<RegisteredProperty> properties;
    properties.push_back({"QWidget", QStringLiteral("Width"),
                          Access(
                              TPropKind::Integer, [](const QObject *o) { return QVariant(Widget(o)->width()); },
                              [](QObject *o, const QVariant &v) {
                                  Widget(o)->resize(ScreenLength(Widget(o), v.toInt(), Qt::Horizontal),
                                                    Widget(o)->height());
                              })});
    properties.push_back({"QWidget", QStringLiteral("Height"),
                          Access(
                              TPropKind::Integer, [](const QObject *o) { return QVariant(Widget(o)->height()); },
                              [](QObject *o, const QVariant &v) {
                                  Widget(o)->resize(Widget(o)->width(),
                                                    ScreenLength(Widget(o), v.toInt(), Qt::Vertical));
                              })});
    properties.push_back({"QWidget", QStringLiteral("Left"),
                          Access(
                              TPropKind::Integer, [](const QObject *o) { return QVariant(Widget(o)->x()); },
                              [](QObject *o, const QVariant &v) {
                                  MoveUnlessLaidOut(Widget(o), {ScreenOffset(Widget(o), v.toInt(), Qt::Horizontal),
                                                                Widget(o)->y()});
                              })});
    properties.push_back({"QWidget", QStringLiteral("Top"),
                          Access(
                              TPropKind::Integer, [](const QObject *o) { return QVariant(Widget(o)->y()); },
                              [](QObject *o, const QVariant &v) {
                                  MoveUnlessLaidOut(Widget(o), {Widget(o)->x(),
                                                                ScreenOffset(Widget(o), v.toInt(), Qt::Vertical)});
                              })});
    // A control's own visibility, whether or not its window is shown at the moment.
    properties.push_back({"QWidget", QStringLiteral("Visible"),
                          Access(
                              TPropKind::Boolean, [](const QObject *o) { return QVariant(!Widget(o)->isHidden()); },
                              [](QObject *o, const QVariant &v) { Widget(o)->setVisible(v.toBool()); })});
    // "Tag" is a dynamic property; an object without it reads 0.
    properties.push_back({"QObject", QStringLiteral("Tag"),
                          Access(
                              TPropKind::Integer, [](const QObject *o) { return QVariant(o->property("Tag").toInt()); },
                              [](QObject *o, const QVariant &v) { o->setProperty("Tag", v.toInt()); })});
    // Kept as a component reference. On load, a page that is not one of this tab widget's pages is
    // ignored.
    properties.push_back({"QTabWidget", QStringLiteral("ActivePage"),
                          Access(
                              TPropKind::Component,
                              [](const QObject *o) {
                                  return QVariant::fromValue<QObject *>(
                                      static_cast<const QTabWidget *>(o)->currentWidget());
                              },
                              [](QObject *o, const QVariant &v) {
                                  auto *tabs = static_cast<QTabWidget *>(o);
                                  auto *page = qobject_cast<QWidget *>(v.value<QObject *>());
                                  if (page && tabs->indexOf(page) >= 0)
                                      tabs->setCurrentWidget(page);
                              })});
    properties.push_back({"QPlainTextEdit", QStringLiteral("Lines"),
                          Access(
                              TPropKind::StringList,
                              [](const QObject *o) {
                                  const QString text = static_cast<const QPlainTextEdit *>(o)->toPlainText();
                                  // Empty text gives an empty list rather than one empty line, so
                                  // an empty editor saves no sub-section.
                                  return QVariant(text.isEmpty() ? QStringList() : text.split(u'\n'));
                              },
                              [](QObject *o, const QVariant &v) {
                                  static_cast<QPlainTextEdit *>(o)->setPlainText(v.toStringList().join(u'\n'));
                              })});
    properties.push_back({"QComboBox", QStringLiteral("Items"),
                          Access(
                              TPropKind::StringList,
                              [](const QObject *o) {
                                  const auto *combo = static_cast<const QComboBox *>(o);
                                  QStringList items;
                                  for (int i = 0; i < combo->count(); ++i)
                                      items << combo->itemText(i);
                                  return QVariant(items);
                              },
                              [](QObject *o, const QVariant &v) {
                                  auto *combo = static_cast<QComboBox *>(o);
                                  // Loading replaces the whole item list.
                                  combo->clear();
                                  combo->addItems(v.toStringList());
                              })});
    return properties;
}

std::vector<RegisteredProperty> &Registry() {
    // Built once, on the first lookup; registrations append to it.
    static std::vector<RegisteredProperty> registry = BuiltInProperties();
    return registry;
}

std::optional<TPropKind> KindOf(const QMetaProperty &property) {
    if (property.isFlagType())
        return TPropKind::Set;
    if (property.isEnumType())
        return TPropKind::Enumeration;
    const QMetaType type = property.metaType();
    // Any pointer to a QObject-derived type is kept as a component reference by name.
    if (type.flags() & QMetaType::PointerToQObject)
        return TPropKind::Component;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TPropKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return TPropKind::Int64;
    case QMetaType::Bool:
        return TPropKind::Boolean;
    case QMetaType::Double:
        return TPropKind::Float;
    case QMetaType::Float:
        return TPropKind::Single;
    case QMetaType::QChar:
        return TPropKind::Char;
    case QMetaType::QString:
        return TPropKind::String;
    case QMetaType::QVariant:
        return TPropKind::Variant;
    case QMetaType::QStringList:
        return TPropKind::StringList;
    // Types with no case here give none, so such properties are never stored.
    default:
        return std::nullopt;
    }
}

// Names match without regard to case and the first match decides. A matching property of an
// unsupported type, or one that cannot be both read and written, gives none even if a later one
// would fit.
std::optional<TPropAccess> QtProperty(QObject *object, const QString &name) {
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<TPropKind> kind = KindOf(property);
        if (!kind || !property.isReadable() || !property.isWritable())
            return std::nullopt;
        TPropAccess access = Access(
            *kind, [property](const QObject *o) { return property.read(o); },
            [property](QObject *o, const QVariant &v) { property.write(o, v); });
        // Used only by the Enumeration and Set kinds; for other properties the enumerator is
        // invalid and never consulted.
        access.enumInfo = property.enumerator();
        return access;
    }
    return std::nullopt;
}

// Blanks and control characters at both ends go.
QString Trim(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

// General format with the given significant digits, written as the library always wrote it: '.',
// and an exponent only when needed, as "E" followed by the exponent without "+" or leading zeros.
QString GeneralFloatText(double value, int digits) {
    // For example, 1.5e+20 becomes "1.5E20" and 1e-05 becomes "1E-5"; text without an exponent,
    // such as 0.25, is returned as Qt wrote it.
    QString text = QString::number(value, 'g', digits);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    exponent.remove(0, exponent.startsWith(u'-') || exponent.startsWith(u'+') ? 1 : 0);
    // At least one exponent digit is kept, so e+00 would give "E0".
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return text.left(e) + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

// Members of a set are the single-bit values of its enumeration, lowest first, each under the first
// name it has (Qt gives some bits a second name).
std::vector<std::pair<QString, int>> SetMembers(const QMetaEnum &info) {
    // For example, keys A=1, B=2, AB=3, C=4 and None=0 give A, B and C; 3 and 0 are not single
    // bits.
    std::vector<std::pair<QString, int>> members;
    for (int i = 0; i < info.keyCount(); ++i) {
        const int value = info.value(i);
        const bool named =
            std::any_of(members.begin(), members.end(), [value](const auto &m) { return m.second == value; });
        if (std::has_single_bit(static_cast<unsigned>(value)) && !named)
            members.emplace_back(QString::fromLatin1(info.key(i)), value);
    }
    // Compared as unsigned, so a top bit such as 0x80000000 sorts last rather than first as a
    // negative int.
    std::stable_sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
        return static_cast<unsigned>(a.second) < static_cast<unsigned>(b.second);
    });
    return members;
}

bool IsStringKind(TPropKind kind) {
    return kind == TPropKind::String || kind == TPropKind::Char;
}

// Class kinds get no current-value default on load.
bool IsClassKind(TPropKind kind) {
    return kind == TPropKind::StringList || kind == TPropKind::Component;
}

// The search starts at the parent, so a form is never its own owner form.
const QObject *OwnerForm(const QObject *component) {
    for (const QObject *parent = component->parent(); parent; parent = parent->parent())
        if (IsForm(parent))
            return parent;
    return nullptr;
}

// When names repeat, the first form found among all the application's widgets wins.
QObject *FindFormByName(const QString &name) {
    for (QWidget *widget : QApplication::allWidgets())
        if (IsForm(widget) && widget->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return widget;
    return nullptr;
}

} // namespace

// The registry is searched from its end, so a later registration for the same name wins over an
// earlier one, built-ins included. A registered class matches every class that inherits it.
std::optional<TPropAccess> FindStoredProperty(QObject *object, const QString &name) {
    if (!object)
        return std::nullopt;
    const auto &registry = Registry();
    for (auto it = registry.rbegin(); it != registry.rend(); ++it)
        if (object->inherits(it->className) && it->name.compare(name, Qt::CaseInsensitive) == 0)
            return it->access;
    return QtProperty(object, name);
}

void RegisterStoredProperty(const char *className, const QString &name, const TPropAccess &access) {
    Registry().push_back({className, name, access});
}

// An empty name finds nothing, so unnamed children are never matched. Otherwise it returns the
// first descendant, at any depth, whose name matches without regard to case.
QObject *FindComponent(const QObject *owner, const QString &name) {
    if (!owner || name.isEmpty())
        return nullptr;
    const QList<QObject *> children = owner->findChildren<QObject *>();
    const auto it = std::find_if(children.begin(), children.end(), [&name](const QObject *child) {
        return child->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == children.end() ? nullptr : *it;
}

// Splits at the first dot: "Memo1.Font.Size" gives component "Memo1" and property "Font.Size",
// while "Memo1." or ".Width" fail.
bool ParseStoredItem(const QString &item, QString &componentName, QString &propName) {
    const qsizetype dot = item.indexOf(u'.');
    if (dot < 0)
        return false;
    componentName = item.left(dot).trimmed();
    propName = item.mid(dot + 1).trimmed();
    return !componentName.isEmpty() && !propName.isEmpty();
}

QString CreateStoredItem(const QString &componentName, const QString &propName) {
    if (componentName.isEmpty() || propName.isEmpty())
        return {};
    return componentName + u'.' + propName;
}

// With fromForm, each line's component is looked up by name in window. Otherwise each line keeps
// its component and takes that component's current name, so a renamed component is stored under
// its new name. Lines that do not parse or have no component are erased.
void UpdateStoredList(const QObject *window, TStoredPropList &list, bool fromForm) {
    // Walks backwards so erasing a line does not shift the lines still to visit.
    for (auto i = list.size(); i-- > 0;) {
        TStoredProp &item = list[i];
        QString componentName;
        QString propName;
        bool keep = ParseStoredItem(item.line, componentName, propName);
        if (keep && fromForm) {
            item.component = FindComponent(window, componentName);
            keep = item.component != nullptr;
        } else if (keep) {
            keep = item.component != nullptr;
            if (keep)
                item.line = CreateStoredItem(item.component->objectName(), propName);
        }
        if (!keep)
            list.erase(list.begin() + qsizetype(i));
    }
}

// Store and load share this walk; handle is StoreAnyProperty or LoadAnyProperty.
void TPropsStorage::ForEachListedProperty(QObject *owner, TStoredPropList &list,
                                          void (TPropsStorage::*handle)(const QString &, const TPropAccess &)) {
    UpdateStoredList(owner, list, false);
    // owner_ lets component references within this form be written and read by bare name; it is
    // cleared after the walk.
    owner_ = owner;
    for (const TStoredProp &item : list) {
        QString componentName;
        QString propName;
        if (!ParseStoredItem(item.line, componentName, propName))
            continue;
        AObject = item.component;
        // For example, "Memo1_" for Memo1.
        Prefix = item.component->objectName() + sPropNameDelimiter;
        // A property with no accessor is skipped without notice.
        if (const std::optional<TPropAccess> property = FindStoredProperty(AObject, propName))
            (this->*handle)(propName, *property);
    }
    owner_ = nullptr;
}

void TPropsStorage::StoreObjectsProps(QObject *owner, TStoredPropList &list) {
    ForEachListedProperty(owner, list, &TPropsStorage::StoreAnyProperty);
}

void TPropsStorage::LoadObjectsProps(QObject *owner, TStoredPropList &list) {
    ForEachListedProperty(owner, list, &TPropsStorage::LoadAnyProperty);
}

// Works on the current AObject; names with no accessor are skipped.
void TPropsStorage::StoreProperties(const QStringList &names) {
    for (const QString &name : names)
        if (const std::optional<TPropAccess> property = FindStoredProperty(AObject, name))
            StoreAnyProperty(name, *property);
}

void TPropsStorage::LoadProperties(const QStringList &names) {
    for (const QString &name : names)
        if (const std::optional<TPropAccess> property = FindStoredProperty(AObject, name))
            LoadAnyProperty(name, *property);
}

void TPropsStorage::StoreAnyProperty(const QString &name, const TPropAccess &property) {
    const QString key = GetItemName(name);
    if (property.kind == TPropKind::StringList) {
        StoreStringsProperty(key, property);
        return;
    }
    // Empty text is written only for string kinds, so an enumeration value with no name leaves its
    // key as it was.
    const QString text = Trim(StoreText(property));
    if (!text.isEmpty() || IsStringKind(property.kind))
        WriteString(Section, key, text);
}

void TPropsStorage::LoadAnyProperty(const QString &name, const TPropAccess &property) {
    const QString key = GetItemName(name);
    if (property.kind == TPropKind::StringList) {
        LoadStringsProperty(key, property);
        return;
    }
    // A key that is absent reads as the current value and so changes nothing; so does one whose value is none
    // of the property's kind, which is noted for the user.
    const QString def = IsClassKind(property.kind) ? QString() : StoreText(property);
    // A non-string property whose current value has no text, such as an enumeration value with no
    // name, is not read at all. A class kind has no default, so a missing component key reads
    // empty and LoadComponentProperty changes nothing.
    if (def.isEmpty() && !IsStringKind(property.kind) && !IsClassKind(property.kind))
        return;
    if (!LoadText(Trim(ReadString(Section, key, def)), property))
        NoteUnreadable(Section, key);
}

// String lists take their own path and give empty text here.
QString TPropsStorage::StoreText(const TPropAccess &property) const {
    const QVariant value = property.read(AObject);
    switch (property.kind) {
    case TPropKind::Integer:
        return QString::number(value.toInt());
    case TPropKind::Int64:
        return QString::number(value.toLongLong());
    case TPropKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TPropKind::Enumeration:
        // A value with no key gives empty text.
        return QString::fromLatin1(property.enumInfo.valueToKey(value.toInt()));
    case TPropKind::Float:
        // 15 significant digits for double and 7 for float; for example, 0.1f is written as "0.1"
        // rather than its double expansion.
        return GeneralFloatText(value.toDouble(), 15);
    case TPropKind::Single:
        return GeneralFloatText(value.toFloat(), 7);
    case TPropKind::Set: {
        const auto bits = static_cast<unsigned>(value.toInt());
        QStringList present;
        for (const auto &[memberName, memberValue] : SetMembers(property.enumInfo))
            if (bits & static_cast<unsigned>(memberValue))
                present << memberName;
        // For example, bits 5 with members A=1, B=2 and C=4 give "[A,C]"; no bits give "[]".
        return u'[' + present.join(u',') + u']';
    }
    case TPropKind::Char:
    case TPropKind::String:
    case TPropKind::Variant:
        return value.toString();
    case TPropKind::Component:
        return StoreComponentProperty(property);
    case TPropKind::StringList:
        break;
    }
    return {};
}

// Parses the text for the property's kind and writes it. False means the text is not of that kind
// and nothing was written.
bool TPropsStorage::LoadText(const QString &text, const TPropAccess &property) {
    switch (property.kind) {
    case TPropKind::Integer: {
        const std::optional<int> value = ParseInt(text);
        if (value)
            property.write(AObject, *value);
        return value.has_value();
    }
    case TPropKind::Int64: {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            property.write(AObject, value);
        return ok;
    }
    case TPropKind::Char:
        // Empty text keeps the current character and still counts as read; longer text keeps only
        // its first character.
        if (!text.isEmpty())
            property.write(AObject, QVariant::fromValue(text[0]));
        return true;
    case TPropKind::Boolean:
        // Only "True" or "False", in any case; "1" or "yes" fail.
        for (const bool value : {true, false})
            if (text.compare(value ? QLatin1String("True") : QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                property.write(AObject, value);
                return true;
            }
        return false;
    case TPropKind::Enumeration:
        for (int i = 0; i < property.enumInfo.keyCount(); ++i)
            if (text.compare(QLatin1String(property.enumInfo.key(i)), Qt::CaseInsensitive) == 0) {
                property.write(AObject, property.enumInfo.value(i));
                return true;
            }
        return false;
    case TPropKind::Float:
    case TPropKind::Single: {
        const std::optional<double> value = ParseDouble(text);
        if (value)
            property.write(AObject, *value);
        return value.has_value();
    }
    case TPropKind::Set: {
        const QString delimiters = QStringLiteral(" ,[]");
        const std::vector<std::pair<QString, int>> members = SetMembers(property.enumInfo);
        int bits = 0;
        // For example, "[A, C]" splits on blanks, commas and brackets into A and C and writes 5.
        // One unknown word fails the whole set and writes nothing, and "[]" writes 0.
        for (int n = 1; n <= WordCount(text, delimiters); ++n) {
            const QString word = ExtractWord(n, text, delimiters);
            const auto member = std::find_if(members.begin(), members.end(), [&word](const auto &m) {
                return word.compare(m.first, Qt::CaseInsensitive) == 0;
            });
            if (member == members.end())
                return false;
            bits |= member->second;
        }
        property.write(AObject, bits);
        return true;
    }
    case TPropKind::String:
    case TPropKind::Variant:
        property.write(AObject, text);
        return true;
    case TPropKind::Component:
        LoadComponentProperty(text, property);
        // Always counts as read; an unknown name is handled inside LoadComponentProperty.
        return true;
    case TPropKind::StringList:
        break;
    }
    return true;
}

void TPropsStorage::StoreStringsProperty(const QString &key, const TPropAccess &property) {
    // For example, key Memo1_Lines in section Form1 uses sub-section "Form1.Memo1_Lines", holding
    // Count and then Item0, Item1 and so on.
    const QString subSection = Section + u'.' + key;
    // Erased first so lines of a longer earlier list do not linger; an empty list leaves no
    // sub-section at all.
    EraseSection(subSection);
    const QStringList lines = property.read(AObject).toStringList();
    if (lines.isEmpty())
        return;
    WriteString(subSection, QStringLiteral("Count"), QString::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        WriteString(subSection, QStringLiteral("Item%1").arg(i), lines[i]);
}

void TPropsStorage::LoadStringsProperty(const QString &key, const TPropAccess &property) {
    const QString subSection = Section + u'.' + key;
    // A missing sub-section reads Count "0" and leaves the property as it is, as does any count
    // not above zero.
    const std::optional<int> count =
        ParseInt(Trim(ReadString(subSection, QStringLiteral("Count"), QStringLiteral("0"))));
    if (!count)
        NoteUnreadable(subSection, QStringLiteral("Count"));
    if (!count || *count <= 0)
        return;
    QStringList lines;
    for (int i = 0; i < *count; ++i)
        lines << ReadString(subSection, QStringLiteral("Item%1").arg(i), QString());
    property.write(AObject, lines);
}

QString TPropsStorage::StoreComponentProperty(const TPropAccess &property) const {
    const QObject *component = property.read(AObject).value<QObject *>();
    // "(null)" marks no component; loading turns it back into a null reference.
    if (!component)
        return QStringLiteral("(null)");
    const QObject *form = OwnerForm(component);
    // A component on the same form, or on no form, is written by its bare name.
    if (!form || form == owner_)
        return component->objectName();
    QString formName = form->objectName();
    // An unnamed form is written under its class name without a leading T or t, so TMainForm gives
    // "MainForm.Button1".
    if (formName.isEmpty()) {
        formName = QString::fromLatin1(form->metaObject()->className());
        if (formName.startsWith(u'T') || formName.startsWith(u't'))
            formName.remove(0, 1);
    }
    return formName + u'.' + component->objectName();
}

void TPropsStorage::LoadComponentProperty(const QString &text, const TPropAccess &property) {
    // Empty text changes nothing, which is what a missing key gives.
    if (text.isEmpty())
        return;
    if (text.compare(QLatin1String("(null)"), Qt::CaseInsensitive) == 0) {
        property.write(AObject, QVariant::fromValue<QObject *>(nullptr));
        return;
    }
    const qsizetype dot = text.indexOf(u'.');
    // "Other.Button1" looks up form Other among all widgets, and "Button1" looks in owner_, which
    // is null outside ForEachListedProperty, so nothing happens then. An unknown form changes
    // nothing, and an unknown component on a found form writes a null reference.
    const QString ownerName = dot < 0 ? QString() : text.left(dot).trimmed();
    const QString componentName = (dot < 0 ? text : text.mid(dot + 1)).trimmed();
    const QObject *owner = ownerName.isEmpty() ? owner_ : FindFormByName(ownerName);
    if (owner)
        property.write(AObject, QVariant::fromValue(FindComponent(owner, componentName)));
}

// Without OnReadString the result is empty, not def.
QString TPropsStorage::ReadString(const QString &section, const QString &key, const QString &def) {
    return OnReadString ? OnReadString(section, key, def) : QString();
}

// Without its callback a write, an erase or a note does nothing.
void TPropsStorage::WriteString(const QString &section, const QString &key, const QString &value) {
    if (OnWriteString)
        OnWriteString(section, key, value);
}

void TPropsStorage::NoteUnreadable(const QString &section, const QString &key) {
    if (OnUnreadable)
        OnUnreadable(section, key);
}

void TPropsStorage::EraseSection(const QString &section) {
    if (OnEraseSection)
        OnEraseSection(section);
}
