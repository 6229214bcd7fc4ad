#include "MultiLang.h"

#include "RegularFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

TMultiLang Lang;

namespace
{

const QString DefaultLanguage = QStringLiteral("< Default >");

// The kinds of control whose texts a language reaches, in the order they are tested: the first
// that matches decides. Classes are tested by name so that this library needs none of the
// program's own widget classes. A class derived from another in Qt (QLabel and TPanel from
// QFrame, TRadioGroup from QGroupBox, TSpeedButton from QToolButton) must not be caught by an
// earlier row, so no row names a base class that a later row's class derives from.
enum class TTextRow {
    None,
    Panel,
    Label,
    CheckBox,
    Button,
    RadioButton,
    RadioGroup,
    SpeedButton,
    ToolButton,
    TabSheet,
    ListView,
};

QTabWidget* TabWidgetOfPage(const QObject* object)
{
    // A tab page lives in the tab widget's internal stack.
    const QObject* stack = object->parent();
    if (!stack || !stack->inherits("QStackedWidget")) return nullptr;
    return qobject_cast<QTabWidget*>(stack->parent());
}

TTextRow RowOf(const QObject* c)
{
    if (!c->isWidgetType()) return TTextRow::None;
    if (c->inherits("TPanel")) return TTextRow::Panel;
    if (c->inherits("QLabel")) return TTextRow::Label;
    if (c->inherits("QCheckBox")) return TTextRow::CheckBox;
    if (c->inherits("QPushButton")) return TTextRow::Button;
    if (c->inherits("QRadioButton")) return TTextRow::RadioButton;
    if (c->inherits("TRadioGroup")) return TTextRow::RadioGroup;
    if (c->inherits("TSpeedButton")) return TTextRow::SpeedButton;
    if (c->inherits("QToolButton") && c->parent() && c->parent()->inherits("QToolBar"))
        return TTextRow::ToolButton;
    if (TabWidgetOfPage(c)) return TTextRow::TabSheet;
    if (c->inherits("QTreeWidget") || c->inherits("QTableWidget")) return TTextRow::ListView;
    return TTextRow::None;
}

bool KeyHoldsText(TTextRow row)
{
    return row == TTextRow::RadioButton || row == TTextRow::RadioGroup;
}

// Qt's own helpers inside its widgets (scroll area viewports, tab bars, extension buttons) carry
// names beginning with "qt_"; they are not the program's controls, though the walks pass
// through them to the controls placed inside.
bool IsInternal(const QObject* c)
{
    return c->objectName().startsWith(QLatin1String("qt_"));
}

QString TextOf(QObject* c, TTextRow row)
{
    if (row == TTextRow::TabSheet) {
        QTabWidget* tabs = TabWidgetOfPage(c);
        return tabs->tabText(tabs->indexOf(static_cast<QWidget*>(c)));
    }
    return c->property("text").toString();
}

void SetTextOf(QObject* c, TTextRow row, const QString& text)
{
    if (TextOf(c, row) == text) return;
    if (row == TTextRow::TabSheet) {
        QTabWidget* tabs = TabWidgetOfPage(c);
        tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(c)), text);
        return;
    }
    c->setProperty("text", text);
}

// Column captions of a list; a table column without a header item shows its number and has no
// caption to write.
int ColumnCount(QObject* c)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) return tree->columnCount();
    if (auto* table = qobject_cast<QTableWidget*>(c)) return table->columnCount();
    return 0;
}

QString ColumnCaption(QObject* c, int column)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) return tree->headerItem()->text(column);
    if (auto* table = qobject_cast<QTableWidget*>(c)) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(column);
        return item ? item->text() : QString();
    }
    return QString();
}

void SetColumnCaption(QObject* c, int column, const QString& caption)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
        tree->headerItem()->setText(column, caption);
    } else if (auto* table = qobject_cast<QTableWidget*>(c)) {
        if (QTableWidgetItem* item = table->horizontalHeaderItem(column)) item->setText(caption);
    }
}

QString Line(const QString& key, const QString& text)
{
    return key + QLatin1Char('=') + text;
}

} // namespace

TMultiLang::TMultiLang()
{
    FDefaults.SetSorted(true);
}

int TMultiLang::FindLanguages(const QString& folder)
{
    return FindLanguages(folder.isEmpty() ? LanguageFolders() : QStringList{folder});
}

int TMultiLang::FindLanguages(const QStringList& folders)
{
    Languages.Clear();
    FCatalogue.Clear();
    Languages.Add(DefaultLanguage);

    int count = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString base = dir.absolutePath() + QLatin1Char('/');
        const int earlier = FCatalogue.Count();
        // Every kind of entry counts, hidden ones and directories too; the pattern ignores
        // ASCII case. The directory's own order is kept for the catalogue.
        const QStringList entries = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& entry : entries) {
            QString lowered = entry;
            for (QChar& ch : lowered)
                if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
                    ch = QChar(ch.unicode() + ('a' - 'A'));
            if (!lowered.endsWith(QLatin1String(".lng"))) continue;
            QString name = entry.left(lowered.indexOf(QLatin1String(".lng")));
            // A file named just ".lng" has no name to offer.
            if (name.isEmpty()) continue;
            if (name[0] >= QLatin1Char('a') && name[0] <= QLatin1Char('z'))
                name[0] = QChar(name[0].unicode() - ('a' - 'A'));
            const int offered = FCatalogue.IndexOfName(name);
            if (offered >= 0 && offered < earlier) continue;
            FCatalogue.Add(Line(name, base + entry));
            Languages.Add(name);
            ++count;
        }
    }
    Languages.Sort();
    return count;
}

QStringList LanguageFolders(const QString& programFolder, const QStringList& dataFolders)
{
    QStringList candidates{programFolder, programFolder + QStringLiteral("/../share/dorvane/lang")};
    for (const QString& data : dataFolders)
        candidates.append(data + QStringLiteral("/dorvane/lang"));
    QStringList folders;
    QStringList canonical;
    for (const QString& candidate : candidates) {
        const QString real = QFileInfo(candidate).canonicalFilePath(); // empty when missing
        if (real.isEmpty() || canonical.contains(real)) continue;
        canonical.append(real);
        folders.append(QDir::cleanPath(QDir(candidate).absolutePath()));
    }
    return folders;
}

QStringList LanguageFolders()
{
    return LanguageFolders(QCoreApplication::applicationDirPath(),
                           QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

void TMultiLang::SelectLanguage(const QString& name)
{
    if (name.isEmpty() || Languages.Find(name) < 0) return;
    FLanguageName = name;
    LoadLanguageFile(FCatalogue.Values(name));
}

void TMultiLang::LoadLanguageFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ResetToDefaults();
        return;
    }
    // A file that starts with the UTF-8 byte-order mark is UTF-8, the mark no part of its text;
    // any other is in the system's 8-bit encoding. The shipped files carry the mark, so they
    // read alike under every code page.
    const QByteArray bytes = ReadRegularFile(path);
    FTranslations.SetText(bytes, bytes.startsWith("\xEF\xBB\xBF") ? QStringConverter::Utf8
                                                                  : QStringConverter::System);
    FLanguageFile = path;
}

void TMultiLang::ResetToDefaults()
{
    FTranslations.Clear();
    ApplyToForms();
}

QString TMultiLang::Translate(const QString& text) const
{
    const int i = FTranslations.IndexOfName(text);
    return i < 0 ? text : TStringList::ValueOf(FTranslations[i]);
}

namespace
{

// The message's parts in the places of the text's %1, %2...; nullopt when they do not match.
std::optional<QStringList> MessageParts(const QString& english, const QString& message)
{
    static const QRegularExpression place(QStringLiteral("%([1-9])"));
    QString pattern = QStringLiteral("^");
    QList<int> numbers;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = place.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(english.mid(from, m.capturedStart() - from)) +
                   QStringLiteral("(.*?)");
        numbers.append(m.captured(1).toInt());
        from = m.capturedEnd();
    }
    if (numbers.isEmpty()) return std::nullopt;
    pattern += QRegularExpression::escape(english.mid(from)) + QLatin1Char('$');
    const QRegularExpressionMatch m =
        QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(message);
    if (!m.hasMatch()) return std::nullopt;
    QStringList parts(*std::max_element(numbers.begin(), numbers.end()));
    for (qsizetype i = 0; i < numbers.size(); ++i)
        parts[numbers[i] - 1] = m.captured(int(i) + 1);
    return parts;
}

// The translation with its places filled in one pass, so that a part holding "%1" stays as it is.
QString FillPlaces(const QString& translation, const QStringList& parts)
{
    QString out;
    for (qsizetype i = 0; i < translation.size(); ++i) {
        const QChar c = translation[i];
        if (c == u'%' && i + 1 < translation.size() && translation[i + 1] >= u'1' &&
            translation[i + 1] <= u'9' && translation[i + 1].digitValue() <= parts.size()) {
            out += parts[translation[i + 1].digitValue() - 1];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString TMultiLang::TranslateMessage(const QString& text) const
{
    // A message, a notice inside it, a reason inside that.
    const std::function<QString(const QString&, int)> translate = [&](const QString& message,
                                                                      int depth) {
        if (FTranslations.IndexOfName(message) >= 0) return Translate(message);
        if (depth == 0) return message;
        for (int i = 0; i < FTranslations.Count(); ++i) {
            const QStringView line = FTranslations.Line(i);
            const qsizetype equals = line.indexOf(u'=');
            if (equals <= 0 || !line.left(equals).contains(u'%')) continue;
            std::optional<QStringList> parts = MessageParts(line.left(equals).toString(), message);
            if (!parts) continue;
            for (QString& part : *parts)
                part = translate(part, depth - 1);
            return FillPlaces(line.mid(equals + 1).toString(), *parts);
        }
        return message;
    };
    return translate(text, 3);
}

void TMultiLang::AddForm(QWidget* form)
{
    if (form && !IsForm(form)) FForms.append(form);
}

void TMultiLang::AddLateForm(QWidget* form)
{
    if (!form || IsForm(form)) return;
    FForms.append(form);
    StoreComponentTexts(form->objectName(), form);
    ApplyComponentTexts(form->objectName(), form);
}

QList<QWidget*> TMultiLang::Forms() const
{
    QList<QWidget*> forms;
    for (const QPointer<QWidget>& form : FForms)
        if (form) forms.append(form.data());
    return forms;
}

bool TMultiLang::IsForm(const QObject* object) const
{
    for (const QPointer<QWidget>& form : FForms)
        if (form && form.data() == object) return true;
    return false;
}

bool TMultiLang::KeptKey(const QObject* object, QString& key) const
{
    const auto it = FKeptKeys.constFind(object);
    if (it == FKeptKeys.constEnd() || it->Object.data() != object) return false;
    key = it->Key;
    return true;
}

bool TMultiLang::RecordedText(const QString& key, QString& text) const
{
    const int i = FDefaults.IndexOfName(key);
    if (i < 0) return false;
    text = TStringList::ValueOf(FDefaults[i]);
    return true;
}

void TMultiLang::StoreDefaults()
{
    const QList<QWidget*> forms = Forms();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        StoreComponentTexts(forms[i]->objectName(), forms[i]);
}

void TMultiLang::StoreComponentTexts(const QString& prefix, QObject* owner)
{
    const QObjectList children = owner->children();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QObject* c = children[i];
        // Another of the application's forms is walked under its own name.
        if (IsForm(c)) continue;
        if (!IsInternal(c)) {
            if (auto* menu = qobject_cast<QMenuBar*>(c)) {
                const QList<QAction*> items = menu->actions();
                for (qsizetype k = items.size() - 1; k >= 0; --k)
                    FDefaults.Add(Line(prefix + items[k]->objectName(), items[k]->text()));
            } else if (const TTextRow row = RowOf(c); row == TTextRow::ListView) {
                for (int column = ColumnCount(c) - 1; column >= 0; --column)
                    FDefaults.Add(Line(prefix + c->objectName() + QString::number(column),
                                       ColumnCaption(c, column)));
            } else if (row != TTextRow::None) {
                const QString text = TextOf(c, row);
                QString key = prefix + c->objectName();
                if (KeyHoldsText(row)) {
                    // The first recording holds the text as built; keep its key.
                    if (QString kept; !KeptKey(c, kept))
                        FKeptKeys.insert(c, TKeptKey{c, key + text});
                    FDefaults.Add(Line(key + text, text));
                } else {
                    FDefaults.Add(Line(key, text));
                }
                const QString hint = static_cast<QWidget*>(c)->toolTip();
                if (!hint.isEmpty()) FDefaults.Add(Line(key + QLatin1String("Hint"), hint));
            }
        }
        StoreComponentTexts(prefix, c);
    }
}

void TMultiLang::ApplyToForms()
{
    const QList<QWidget*> forms = Forms();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        ApplyComponentTexts(forms[i]->objectName(), forms[i]);
}

// Every text written is the recorded built-in text passed through the language, so a switch
// also brings back what the new language lacks. A control without a recorded line (a window
// made after the recording) is left as it is.
void TMultiLang::ApplyComponentTexts(const QString& prefix, QObject* owner)
{
    const QObjectList children = owner->children();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QObject* c = children[i];
        // Only controls are entered; texts inside anything else are recorded but never written.
        if (!c->isWidgetType() || IsForm(c)) continue;
        QString recorded;
        if (IsInternal(c)) {
            // Passed through only.
        } else if (auto* menu = qobject_cast<QMenuBar*>(c)) {
            const QList<QAction*> items = menu->actions();
            for (qsizetype k = items.size() - 1; k >= 0; --k)
                if (RecordedText(prefix + items[k]->objectName(), recorded))
                    items[k]->setText(Translate(recorded));
        } else if (const TTextRow row = RowOf(c); row == TTextRow::ListView) {
            for (int column = ColumnCount(c) - 1; column >= 0; --column)
                if (RecordedText(prefix + c->objectName() + QString::number(column), recorded))
                    SetColumnCaption(c, column, Translate(recorded));
        } else if (row != TTextRow::None) {
            const QString key = prefix + c->objectName();
            // A text shown empty stays empty, also one that an earlier language emptied.
            if (!TextOf(c, row).isEmpty()) {
                QString textKey = key;
                if ((!KeyHoldsText(row) || KeptKey(c, textKey)) && RecordedText(textKey, recorded))
                    SetTextOf(c, row, Translate(recorded));
            }
            auto* widget = static_cast<QWidget*>(c);
            if (!widget->toolTip().isEmpty() && RecordedText(key + QLatin1String("Hint"), recorded))
                widget->setToolTip(Translate(recorded));
        }
        ApplyComponentTexts(prefix, c);
    }
}
