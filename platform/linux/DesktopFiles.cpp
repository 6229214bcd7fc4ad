// What the desktops' own settings say of their picture: key files, the names and numbers of
// their placements, XFCE's backdrop of each monitor and sway's background commands.

#include "Errors.h"
#include "LinuxRoutes.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringTokenizer>

#include <algorithm>

namespace
{

// The escapes of key files (GKeyFile's and KDE's alike): \s \t \n \r and a quoted character.
QString KeyFileValueUnescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        switch (c.unicode()) {
        case u's':
            out += u' ';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// The words of one line of sway's configuration: blanks separate them, quotes group them.
QStringList SwayWords(const QString& line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'\\' && quote == u'"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

} // namespace

TKeyFile ReadKeyFile(const QString& path)
{
    TKeyFile config;
    QByteArray bytes;
    try {
        bytes = ReadRegularFile(path); // desktops' files are small; anything else is not one
    } catch (const EFOpenError&) {
        return config;
    }
    const QString text = QString::fromUtf8(bytes);
    QString group;
    for (QStringView raw : QStringTokenizer(text, u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.startsWith(u'[')) {
            group = line;
            config[group];
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u'#')) {
            config[group].insert(line.left(eq).trimmed(), KeyFileValueUnescaped(line.mid(eq + 1)));
        }
    }
    return config;
}

std::optional<TPicturePlacement> PlacementNamed(const QString& name)
{
    // GNOME's picture-options, sway's and swaybg's modes, pcmanfm-qt's and pcmanfm's.
    static const struct {
        const char* Name;
        TPicturePlacement Placement;
    } Names[] = {
        {"centered", TPicturePlacement::Centre},   {"center", TPicturePlacement::Centre},
        {"wallpaper", TPicturePlacement::Tile},    {"tile", TPicturePlacement::Tile},
        {"stretched", TPicturePlacement::Stretch}, {"stretch", TPicturePlacement::Stretch},
        {"zoom", TPicturePlacement::Fill},         {"fill", TPicturePlacement::Fill},
        {"crop", TPicturePlacement::Fill},         {"spanned", TPicturePlacement::Fill},
        {"screen", TPicturePlacement::Fill},       {"scaled", TPicturePlacement::Fit},
        {"fit", TPicturePlacement::Fit},
    };
    for (const auto& n : Names)
        if (name.trimmed().compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Placement;
    return std::nullopt; // "none", a plain colour, or a mode unknown here
}

std::optional<TPicturePlacement> PlacementOfXfceStyle(int style)
{
    switch (style) {
    case 1:
        return TPicturePlacement::Centre;
    case 2:
        return TPicturePlacement::Tile;
    case 3:
        return TPicturePlacement::Stretch;
    case 4:
        return TPicturePlacement::Fit;
    case 5: // zoomed
    case 6: // spanning the screens
        return TPicturePlacement::Fill;
    default: // 0, no picture
        return std::nullopt;
    }
}

std::optional<TPicturePlacement> PlacementOfKdeFillMode(const QString& mode)
{
    // Qt Quick's Image fill modes; Plasma leaves the key out for its default, scaled and cropped.
    if (mode.trimmed().isEmpty()) return TPicturePlacement::Fill;
    bool ok = false;
    const int number = mode.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    switch (number) {
    case 0:
        return TPicturePlacement::Stretch;
    case 1:
        return TPicturePlacement::Fit;
    case 2:
        return TPicturePlacement::Fill;
    case 3: // tiled, also only one way
    case 4:
    case 5:
        return TPicturePlacement::Tile;
    case 6:
        return TPicturePlacement::Centre;
    default:
        return std::nullopt;
    }
}

QString XfceBackdrop(const QStringList& lastImages, const QStringList& monitors)
{
    QStringList sorted = lastImages;
    sorted.sort();
    // A monitor's backdrops are ".../monitor<name>/workspace<n>/last-image"; the first of them
    // is its first workspace.
    for (const QString& monitor : monitors) {
        const QString part = QStringLiteral("/monitor") + monitor + u'/';
        for (const QString& property : sorted)
            if (property.contains(part)) return property;
    }
    // Monitors unknown, or none of them has a backdrop of its own yet.
    return sorted.isEmpty() ? QString() : sorted.first();
}

QList<std::pair<QString, QString>> XfceMonitorBackdrops(const QStringList& lastImages)
{
    QStringList sorted = lastImages;
    sorted.sort();
    QList<std::pair<QString, QString>> backdrops;
    // ".../monitor<name>/workspace<n>/last-image": the first in sort order is workspace0.
    static const QRegularExpression monitor(
        QStringLiteral("^/backdrop/screen[0-9]+/monitor([^/]+)/workspace[0-9]+/last-image$"));
    for (const QString& property : sorted) {
        const QRegularExpressionMatch m = monitor.match(property);
        if (!m.hasMatch()) continue;
        const QString name = m.captured(1);
        if (std::none_of(backdrops.cbegin(), backdrops.cend(),
                         [&name](const auto& b) { return b.first == name; }))
            backdrops.append({name, property});
    }
    return backdrops;
}

QList<TMonitorPicture> KdeScreenPictures(const TKeyFile& applets, const TKeyFile& shell)
{
    static const QRegularExpression containment(QStringLiteral("^\\[Containments\\]\\[(\\d+)\\]$"));
    const QMap<QString, QString> connectors = shell.value(QStringLiteral("[ScreenConnectors]"));
    // Of the desktops on one screen (one per activity) the lowest-numbered, as for one screen.
    QMap<int, int> desktops; // screen -> containment
    for (auto it = applets.cbegin(); it != applets.cend(); ++it) {
        const QRegularExpressionMatch m = containment.match(it.key());
        if (!m.hasMatch() || !it->contains(QStringLiteral("wallpaperplugin"))) continue;
        bool ok = false;
        const int screen = it->value(QStringLiteral("lastScreen")).toInt(&ok);
        const int number = m.captured(1).toInt();
        if (ok && screen >= 0 && (!desktops.contains(screen) || number < desktops[screen]))
            desktops[screen] = number;
    }
    QList<TMonitorPicture> pictures;
    for (auto it = desktops.cbegin(); it != desktops.cend(); ++it) {
        const QString name = connectors.value(QString::number(it.key()));
        const QString desktop = QStringLiteral("[Containments][%1]").arg(it.value());
        if (name.isEmpty() || applets.value(desktop).value(QStringLiteral("wallpaperplugin")) !=
                                  QLatin1String("org.kde.image"))
            continue;
        const QString image =
            applets.value(desktop + QStringLiteral("[Wallpaper][org.kde.image][General]"))
                .value(QStringLiteral("Image"));
        const QString path = PathFromUri(image);
        // A package (a folder of sizes) is Plasma's own: the common original serves.
        if (path.isEmpty() || QFileInfo(path).isDir()) continue;
        pictures.append({name, QPoint(), path});
    }
    return pictures;
}

std::optional<TPlacedPicture> SwaybgPicture(const QStringList& arguments)
{
    // swaybg [-o output] -i image [-m mode] [-c colour] ..., one group per output.
    std::optional<TPlacedPicture> picture;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == QLatin1String("-o") || option == QLatin1String("--output")) {
            if (picture) break; // the first output's picture
        } else if (option == QLatin1String("-i") || option == QLatin1String("--image")) {
            picture = TPlacedPicture{value, TPicturePlacement::Stretch}; // swaybg's default
            ++i;
        } else if ((option == QLatin1String("-m") || option == QLatin1String("--mode")) &&
                   picture) {
            picture->Placement = PlacementNamed(value);
            ++i;
        }
    }
    return picture;
}

std::optional<TPlacedPicture> SwayConfigPicture(const QString& config, const QString& home)
{
    QHash<QString, QString> variables;
    std::optional<TPlacedPicture> picture;
    for (QStringView raw : QStringTokenizer(config, u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        QStringList words = SwayWords(line);
        if (words.size() >= 3 && words[0] == QLatin1String("set") && words[1].startsWith(u'$')) {
            variables.insert(words[1], words.mid(2).join(u' '));
            continue;
        }
        for (QString& word : words)
            if (word.startsWith(u'$') && variables.contains(word)) word = variables.value(word);
        // output <name> bg|background <file> <mode>; the output "*" wins over a named one.
        if (words.size() < 5 || words[0] != QLatin1String("output")) continue;
        const qsizetype bg = std::max(words.indexOf(QStringLiteral("bg")),
                                      words.indexOf(QStringLiteral("background")));
        if (bg < 2 || bg + 2 >= words.size()) continue;
        QString file = words[bg + 1];
        if (file.startsWith(QLatin1String("~/"))) file = home + file.mid(1);
        const std::optional<TPicturePlacement> placement = PlacementNamed(words[bg + 2]);
        if (!placement) continue; // a plain colour
        if (!picture || words[1] == QLatin1String("*")) picture = TPlacedPicture{file, placement};
    }
    return picture;
}
